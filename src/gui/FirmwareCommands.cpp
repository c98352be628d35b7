/*
 * Registers the main frame's SW Activation and SW Download commands. Both callbacks share one heap
 * copy of the context through a shared pointer, which keeps it alive as long as any callback holds
 * it. Download asks for an image file and runs the download dialog. When that dialog is accepted
 * while the link is in commissioning, it runs the same activation callback.
 */
#include "gui/FirmwareCommands.h"

#include <QFileDialog>
#include <memory>

#include "gui/SoftwareActivationDlg.h"
#include "gui/SoftwareDownloadDlg.h"
#include "link/LinkEvents.h"

namespace orvento::gui {

namespace {

std::string chooseImageFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix("bin");
    dialog.setNameFilters(
        {QObject::tr("LMU Software Image File (*.bin)"), QObject::tr("All files (*)")});
    // A cancelled dialog or an empty selection gives an empty string, which the download command
    // treats as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void routeFirmwareCommands(FirmwareCommandContext c) {
    auto context = std::make_shared<FirmwareCommandContext>(std::move(c));
    const auto records = [context] {
        app::CMainFrame& frame = context->frame;
        // Built afresh for each dialog run from the frame's current loop, handle and handler.
        return records::RecordContext{&frame.loop(), frame.handle(), &frame.handler(),
                                      context->gauges};
    };
    const auto activation = [context, records] {
        CSoftwareActivationDlg dialog(
            {records(), context->strings, context->prompt, context->frame.connectionText(),
             context->frame.fullControl()},
            context->parent);
        dialog.run();
    };
    context->frame.route(app::cmd::kSwActivation, activation);
    context->frame.route(app::cmd::kSwDownload, [context, records, activation] {
        const std::string image =
            context->chooseImage ? context->chooseImage() : chooseImageFile(context->parent);
        if (image.empty()) return;
        int result = QDialog::Rejected;
        {
            CSoftwareDownloadDlg dialog(
                {records(), context->strings, context->prompt, context->frame.connectionText(),
                 image, context->packetSize()},
                context->parent);
            result = dialog.run();
        }
        if (result == QDialog::Accepted &&
            link::isCommissioning(context->frame.handler().linkLevel()))
            activation();
    });
}

}  // namespace orvento::gui
