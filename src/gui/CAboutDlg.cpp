/*
 * Shows the about dialog: the version picture at its own fixed size, above an OK button row.
 * PictureWidget loads its background and build stamp once at construction and draws them on every
 * paint with the version text from the string table. The layout's fixed size constraint makes the
 * dialog exactly as large as the picture plus the buttons.
 */
#include "gui/CAboutDlg.h"

#include <utility>

#include <QDialogButtonBox>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/VersionPicture.h"

namespace orvento::gui {

namespace {

// The picture with the version and the build stamp, at its own size.
class PictureWidget : public QWidget {
public:
    PictureWidget(QString version, QWidget* parent)
        : QWidget(parent),
          m_background(versionPictureBackground()),
          m_version(std::move(version)),
          m_stamp(buildStamp()) {
        setObjectName(QStringLiteral("aboutPicture"));
        // The fixed size matches the picture, so painting needs no scaling.
        setFixedSize(kVersionPictureSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawVersionPicture(painter, m_background, m_version, m_stamp);
    }

private:
    QPixmap m_background;
    QString m_version;
    QString m_stamp;
};

}  // namespace

CAboutDlg::CAboutDlg(const core::StringTable& strings, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Orvento"));

    auto* picture =
        new PictureWidget(QString::fromStdString(strings.text(core::strings::kVersion)), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    // The picture sits at the dialog's top left corner; only the button row has margins.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    buttons->setContentsMargins(margin, margin, margin, margin);
    auto* layout = new QVBoxLayout(this);
    // Zero margins and spacing put the picture flush at the dialog's top-left corner, directly
    // above the button row.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture);
    layout->addWidget(buttons);
    // SetFixedSize stops the user from resizing the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace orvento::gui
