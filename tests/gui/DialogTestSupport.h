#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/Prompt.h"

namespace orvento::gui::test {

// A prompt that remembers what it was told and answers OK (or the scripted yes/no answer).
class RecordingPrompt final : public core::Prompt {
public:
    struct Asked {
        std::string text;
        core::PromptIcon icon;
    };

    core::PromptAnswer ask(std::string_view text, core::PromptButtons buttons,
                           core::PromptIcon icon) override {
        std::lock_guard lock(m_mutex);
        m_asked.push_back({std::string(text), icon});
        return buttons == core::PromptButtons::Ok ? core::PromptAnswer::Ok
                                                  : core::PromptAnswer::Yes;
    }
    std::vector<Asked> asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Asked> m_asked;
};

// A standard button of the dialog's button box; nullptr when there is none.
inline QAbstractButton* dialogButton(const QDialog& dialog,
                                     QDialogButtonBox::StandardButton which) {
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    return box != nullptr ? box->button(which) : nullptr;
}

// The bounding box of the pixels of image inside area that differ from background.
inline QRect inkBounds(const QImage& image, QRgb background, const QRect& area) {
    QRect bounds;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (image.pixel(x, y) != background) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// With ORVENTO_SCREENSHOTS set to a folder, saves the widget's picture there as NAME.png (the
// pictures of the manual); otherwise does nothing.
inline void saveShot(QWidget& widget, const QString& name) {
    const char* folder = std::getenv("ORVENTO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

}  // namespace orvento::gui::test
