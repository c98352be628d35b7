#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

// The picture the splash window and the About box share: the splash artwork with the program's
// version drawn on it, and for the About box the build date and time as well.
namespace orvento::gui {

inline constexpr QSize kVersionPictureSize{500, 300};  // pixels
inline constexpr char kSplashResource[] = ":/splash.svg";

// The artwork rendered at kVersionPictureSize from an SVG file or resource; a plain gradient when
// it is missing or does not load, so that the windows still show something.
QPixmap versionPictureBackground(const QString& source = QString::fromLatin1(kSplashResource));

// "Mmm dd yyyy  hh:mm:ss": when this program was built.
QString buildStamp();

// Draws background at the top left and version right-aligned to x 252 on the baseline y 208; with
// a stamp, that too right-aligned to x 294 on the baseline y 224. Text in dark olive, 12-pixel
// Arial (the default sans font when Arial is missing), on a transparent background.
void drawVersionPicture(QPainter& painter, const QPixmap& background, const QString& version,
                        const QString& stamp = {});

}  // namespace orvento::gui
