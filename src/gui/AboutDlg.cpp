#include "gui/AboutDlg.h"

#include <algorithm>
#include <utility>

#include <QDialogButtonBox>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/VersionPicture.h"
#include "gui/WindowPlacement.h"

namespace orvento::gui {

namespace {

// The picture with the version and the build stamp, at its own size or, where the screen is too
// small for it, scaled down as a whole.
class PictureWidget : public QWidget {
public:
    PictureWidget(QString version, qreal scale, QWidget* parent)
        : QWidget(parent),
          m_background(versionPictureBackground()),
          m_version(std::move(version)),
          m_stamp(buildStamp()),
          m_scale(scale) {
        setObjectName(QStringLiteral("aboutPicture"));
        setFixedSize((QSizeF(kVersionPictureSize) * scale).toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_scale < 1.0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(m_scale, m_scale);
        }
        drawVersionPicture(painter, m_background, m_version, m_stamp);
    }

private:
    QPixmap m_background;
    QString m_version;
    QString m_stamp;
    qreal m_scale = 1.0;
};

}  // namespace

CAboutDlg::CAboutDlg(const core::StringTable& strings, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Orvento"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    // The picture sits at the dialog's top left corner; only the button row has margins.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    buttons->setContentsMargins(margin, margin, margin, margin);

    // The whole dialog fits the screen: a small one (a laptop at scale 2) gets a smaller picture.
    const QSize room = roomOn(availableAreaOf(parent != nullptr ? *parent : *this));
    const qreal scale = std::min(
        {1.0, qreal(room.width()) / kVersionPictureSize.width(),
         qreal(room.height() - buttons->sizeHint().height()) / kVersionPictureSize.height()});
    auto* picture = new PictureWidget(QString::fromStdString(strings.text(core::strings::kVersion)),
                                      std::max(scale, 0.25), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace orvento::gui
