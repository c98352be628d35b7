#include "gui/VersionPicture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

namespace orvento::gui {

namespace {

constexpr QColor kTextColour{42, 44, 10};
constexpr int kTextPixelSize = 12;
constexpr QPoint kVersionAnchor{252, 208};  // right end of the baseline
constexpr QPoint kStampAnchor{294, 224};    // right end of the baseline

QFont textFont() {
    QFont font(QStringLiteral("Arial"));
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial")))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kTextPixelSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// Text whose baseline ends at anchor.
void drawRightAligned(QPainter& painter, const QString& text, QPoint anchor) {
    const int width = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(QPoint(anchor.x() - width, anchor.y()), text);
}

}  // namespace

QPixmap versionPictureBackground(const QString& source) {
    QPixmap picture(kVersionPictureSize);
    QPainter painter(&picture);
    // A missing file is checked first: the renderer would complain about it on the console.
    QSvgRenderer svg;
    if (QFile::exists(source) && svg.load(source)) {
        picture.fill(Qt::white);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(kVersionPictureSize)));
    } else {
        // Light enough where the text goes for the dark text to read.
        QLinearGradient gradient(0, 0, 0, kVersionPictureSize.height());
        gradient.setColorAt(0.0, QColor(70, 96, 140));
        gradient.setColorAt(1.0, QColor(226, 230, 214));
        painter.fillRect(picture.rect(), gradient);
    }
    return picture;
}

QString buildStamp() {
    return QStringLiteral(__DATE__ "  " __TIME__);
}

void drawVersionPicture(QPainter& painter, const QPixmap& background, const QString& version,
                        const QString& stamp) {
    painter.save();
    painter.drawPixmap(0, 0, background);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(kTextColour);
    painter.setFont(textFont());
    drawRightAligned(painter, version, kVersionAnchor);
    if (!stamp.isEmpty()) drawRightAligned(painter, stamp, kStampAnchor);
    painter.restore();
}

}  // namespace orvento::gui
