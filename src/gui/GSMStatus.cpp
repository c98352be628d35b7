/*
 * Implements the GSM status window, an MDI subwindow that owns a GSMStatusModel and acts as the
 * model's View. The model reaches the device through a ForwardingLink the window owns; that link
 * can be pointed at the main frame's handler or at a test link at any time. Model changes come
 * back through changed(), which redraws the list, the RSSI graph and the status pane. User
 * commands from the context menu go through command() either to the model or to modal dialogs. The
 * MonitorWindow calls pass through to the model or to the placement helpers.
 */
#include "gui/GSMStatus.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/BERMeasurementDlg.h"
#include "gui/DefineNeighborListDlg.h"
#include "gui/GSMStatusView.h"
#include "gui/RssiHistoryGraph.h"
#include "gui/SelectBandDlg.h"
#include "gui/WindowPlacement.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The model's link: the message handler once the main frame has made it, or a link a test gives.
// Without either the link is down: level 0, nothing sent.
class CGSMStatus::ForwardingLink final : public monitor::ViewLink {
public:
    // A null handler drops the owned link, so without a test link the model sees a link that is
    // down again.
    void setHandler(link::CCommHandler* handler) {
        m_handlerLink =
            handler != nullptr ? std::make_unique<monitor::HandlerViewLink>(*handler) : nullptr;
    }
    void setOther(monitor::ViewLink* other) { m_other = other; }

    // With neither link set, linkLevel() reports 0 and send and the receiver calls do nothing, so
    // the model can run before any handler exists.
    int linkLevel() const override { return target() ? target()->linkLevel() : 0; }
    void send(std::unique_ptr<core::LmuMessage> request) override {
        if (ViewLink* t = target()) t->send(std::move(request));
    }
    void addReceiver(core::WindowId window) override {
        if (ViewLink* t = target()) t->addReceiver(window);
    }
    void removeReceiver(core::WindowId window) override {
        if (ViewLink* t = target()) t->removeReceiver(window);
    }

private:
    // A test link, when set, takes precedence over the handler link without discarding it;
    // clearing the test link falls back to the handler.
    ViewLink* target() const { return m_other != nullptr ? m_other : m_handlerLink.get(); }

    std::unique_ptr<monitor::HandlerViewLink> m_handlerLink;
    monitor::ViewLink* m_other = nullptr;
};

CGSMStatus::CGSMStatus(core::MessageLoop& loop, const core::StringTable& strings,
                       core::Prompt& prompt, settings::SettingsStore& store, int cascadeIndex,
                       QWidget* parent)
    : MonitorFrame(parent),
      m_strings(strings),
      m_prompt(prompt),
      m_store(store),
      m_link(std::make_unique<ForwardingLink>()),
      m_model(std::make_unique<monitor::GSMStatusModel>(loop, *m_link, strings)),
      m_cascadeIndex(cascadeIndex) {
    setWindowTitle(qs(strings.text(core::strings::kGsmStatusCaption)));
    // The object name is the settings key, built from its data and size rather than relying on a
    // terminating null.
    setObjectName(QString::fromUtf8(settings::kGsmStatusWindow.data(),
                                    static_cast<qsizetype>(settings::kGsmStatusWindow.size())));
    auto* body = new QWidget(this);
    m_view = new CGSMStatusView(*m_model, body);
    m_graph = new CRssiHistoryGraph(*m_model, strings, body);
    m_splitter = new QSplitter(Qt::Vertical, body);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_graph);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // Neither the list nor the graph can be collapsed to nothing by dragging the splitter.
    m_splitter->setChildrenCollapsible(false);
    auto* bar = new QStatusBar(body);
    bar->setSizeGripEnabled(false);
    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("gsmStatusPane"));
    bar->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(bar);
    setWidget(body);
    resize(kDefaultSize);

    connect(m_view, &CGSMStatusView::contextMenuAt, this,
            [this](const QPoint& globalPos, std::optional<int> row) {
                QMenu* menu = contextMenu(row);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // Right-aligned at the pointer, as the list's menu has always opened.
                menu->popup(globalPos - QPoint(menu->sizeHint().width(), 0));
            });
    // From here on the model's changes reach this window; changed() then fills the views once by
    // hand.
    m_model->setView(this);
    changed();
    // The base hide() is called because this class's hide() would return early while the window is
    // not yet visible, and it would also tell the model.
    QMdiSubWindow::hide();
}

CGSMStatus::~CGSMStatus() {
    // The view is detached first, so nothing the model does while stopping calls back into a
    // window that is being destroyed.
    m_model->setView(nullptr);
    m_model->stop();
}

void CGSMStatus::setHandler(link::CCommHandler* handler) {
    m_link->setHandler(handler);
}

void CGSMStatus::setLink(monitor::ViewLink* link) {
    m_link->setOther(link);
}

QString CGSMStatus::statusText() const {
    return m_status->text();
}

QMenu* CGSMStatus::contextMenu(std::optional<int> row) {
    // The menu is parented to the window and returned for the caller to show; the constructor's
    // lambda sets WA_DeleteOnClose so the menu frees itself.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gsmContextMenu"));
    const auto add = [&](int id, std::uint32_t text) {
        QAction* action = menu->addAction(qs(m_strings.text(text)));
        // Each action's object name carries its command id, for example "command32805" for
        // Refresh, so the action can be found by name.
        action->setObjectName(QStringLiteral("command%1").arg(id));
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
        return action;
    };
    add(kRefresh, core::strings::kGsmRefreshItem);
    add(kSelectBand, core::strings::kGsmSelectBandItem);
    add(kShowNeighbours, core::strings::kGsmNeighboursItem);
    menu->addSeparator();
    add(kCopy, core::strings::kGsmCopyItem);
    menu->addSeparator();
    QAction* ber = add(kBerMeasurement, core::strings::kGsmBerItem);
    // Only the BER item depends on the row. The model decides whether it is enabled and may give
    // it another caption; an empty text keeps the string-table caption.
    const monitor::GSMStatusModel::BerMenuItem item = m_model->contextMenu(row);
    ber->setEnabled(item.enabled);
    if (!item.text.empty()) ber->setText(qs(item.text));
    return menu;
}

void CGSMStatus::command(int id) {
    switch (id) {
        case kRefresh:
            m_model->searchCommand();
            break;
        case kSelectBand:
            selectBand();
            break;
        case kShowNeighbours:
            showNeighbours();
            break;
        case kCopy:
            copyToClipboard();
            break;
        case kBerMeasurement:
            runBerMeasurement();
            break;
        // Unknown ids are ignored.
        default:
            break;
    }
}

void CGSMStatus::runBerMeasurement() {
    // exec() below runs a nested event loop, so the menu could ask for a measurement again while
    // the dialog is up; m_berOpen turns that second request away.
    if (m_berOpen) return;
    std::unique_ptr<monitor::BERMeasurementModel> ber = m_model->openBerMeasurement();
    // A null model leaves m_berOpen clear and only shows the kBerNoChannel message.
    if (!ber) {
        m_prompt.inform(m_strings.text(core::strings::kBerNoChannel),
                        core::PromptIcon::Information);
        return;
    }
    m_berOpen = true;
    {
        CBERMeasurementDlg dialog(*ber, m_strings, window());
        dialog.exec();
    }
    m_model->berClosed();
    ber.reset();  // stops a measurement the dialog could not stop
    m_berOpen = false;
}

void CGSMStatus::selectBand() {
    CSelectBandDlg dialog(m_model->band(), m_strings, window());
    // The band changes only on OK; a cancelled dialog leaves the model as it was, and so does the
    // neighbour dialog below.
    if (dialog.exec() == QDialog::Accepted) m_model->setBand(dialog.band());
}

void CGSMStatus::showNeighbours() {
    CDefineNeighborListDlg dialog(m_model->neighbours(), m_strings, m_prompt, window());
    if (dialog.exec() == QDialog::Accepted) m_model->setNeighbourList(dialog.list());
}

void CGSMStatus::copyToClipboard() {
    // The model's clipboard text is read as Latin-1.
    QApplication::clipboard()->setText(QString::fromLatin1(m_model->clipboardText()));
}

// ---- Monitoring window ----

void CGSMStatus::start() {
    m_started = true;
    // m_started is the value started() reports; stop() clears it.
    m_model->start(isVisible());
}

void CGSMStatus::stop() {
    m_started = false;
    m_model->stop();
}

void CGSMStatus::refresh() {
    m_model->refresh();
}

void CGSMStatus::reset() {
    m_model->reset();
}

void CGSMStatus::hide() {
    // Hiding an already hidden window does nothing, so the model hears hide() only on a real
    // change from visible to hidden.
    if (!QMdiSubWindow::isVisible()) return;
    QMdiSubWindow::hide();
    m_model->hide();
}

void CGSMStatus::savePlacement() {
    gui::savePlacement(m_store, settings::kGsmStatusWindow, *this);
    // Column widths are saved under the same key as the placement.
    saveColumns();
}

void CGSMStatus::restorePlacement() {
    // Visibility is read first so that a window that was hidden stays hidden at the end, whatever
    // the placement calls did.
    const bool wasVisible = isVisible();
    if (hasStoredPlacement(m_store, settings::kGsmStatusWindow)) {
        gui::restorePlacement(m_store, settings::kGsmStatusWindow, *this);
    } else {
        // Without a stored place the windows open cascaded, a title bar apart.
        const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        // Example: with cascade index 2 and a 20-pixel title bar, the window opens at (40, 40) at
        // 1090 by 640.
        setGeometry(QRect(QPoint(m_cascadeIndex * step, m_cascadeIndex * step), kDefaultSize));
    }
    // When the MDI viewport has a size, the placement is fitted into it; with an empty viewport
    // the restored geometry is kept as it is.
    if (const QMdiArea* area = mdiArea(); area != nullptr && !area->viewport()->size().isEmpty()) {
        const QRect room(QPoint(0, 0), area->viewport()->size());
        setGeometry(fittedPlacement(room, geometry(), minimumSizeHint(), QMargins()));
    }
    restoreColumns();
    // The base hide() is used so the model is not told of a hide that only restores the earlier
    // state.
    if (!wasVisible) QMdiSubWindow::hide();
}

void CGSMStatus::saveColumns() {
    const std::vector<std::int32_t> widths = m_view->columnWidths();
    settings::CRegistry(m_store).saveColumns(settings::kGsmStatusWindow, widths);
}

void CGSMStatus::restoreColumns() {
    std::vector<std::int32_t> widths;
    // Stored widths are applied only when they can be read, and setColumnWidths also drops a list
    // of the wrong length.
    if (settings::CRegistry(m_store).restoreColumns(settings::kGsmStatusWindow, widths))
        m_view->setColumnWidths(widths);
}

void CGSMStatus::bringToTop() {
    show();
    raise();
    // The window is made the active subwindow only when it sits in an MDI area.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CGSMStatus::closeEvent(QCloseEvent* event) {
    // Closing the window only hides it; its search stops polling.
    event->ignore();
    hide();
}

// ---- Model view ----

void CGSMStatus::changed() {
    m_view->showModel();
    m_graph->update();
    m_status->setText(qs(m_model->statusText()));
}

void CGSMStatus::askLeaveMeasurementMode() {
    // Asked once the model's message is handled, not from inside it.
    QTimer::singleShot(0, this, [this] {
        const core::PromptAnswer answer =
            m_prompt.ask(m_strings.text(core::strings::kMeasurementModeQuestion),
                         core::PromptButtons::YesNo, core::PromptIcon::Question);
        // The answer goes back to the model as a flag; any answer other than Yes counts as false.
        m_model->answerLeaveMeasurementMode(answer == core::PromptAnswer::Yes);
    });
}

}  // namespace orvento::gui
