/*
 * Tests the communication parameters dialog over an in-memory settings store. The fixture seeds
 * COM1 with a device and fakes the system's serial ports with one USB adapter and a set of paths
 * taken as existing. open() builds the manager settings, the link settings and the dialog. Tests
 * pick widgets by object name and press OK or Cancel through the button box. They then read back
 * the store, the settings objects and the prompts recorded by RecordingPrompt.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "../app/TempFolder.h"
#include "DialogTestSupport.h"
#include "core/StringTable.h"
#include "gui/CommParamDlg.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {
namespace {

using settings::kDevicesKey;
using settings::kLocalPortValue;
using settings::kPacketSizeValue;
using settings::kSettingsKey;
using settings::MemorySettingsStore;

// A store whose writes all fail, as a settings file on a read-only disk.
class ReadOnlyStore final : public MemorySettingsStore {
public:
    // Only key creation and number writes are overridden to fail; reads and string writes still go
    // to the memory store, so any save needing a key or a number fails.
    bool createKey(std::string_view) override { return false; }
    bool writeDword(std::string_view, std::string_view, std::uint32_t) override { return false; }
};

const std::string kAdapter = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";

// The dialog over a store in memory, with COM1 configured to a pseudo-terminal, one USB adapter on
// the system, and no port links of the user in the way. Which devices exist is the test's choice.
class CommParamDlgTest : public ::testing::Test {
protected:
    // Seeded at construction; the dialog is built only in open(), so a test can change the store
    // or m_existing first.
    CommParamDlgTest() { m_store.writeString(kDevicesKey, "COM1", "/dev/pts/3"); }

    // Each call replaces the settings objects and the dialog held by the fixture, so a loop can
    // open a new dialog over a new store for each case.
    CCommParamDlg& open(MemorySettingsStore& store) {
        m_settings = std::make_unique<settings::CManagerSettings>(store);
        m_links = std::make_unique<settings::LinkSettings>(store);
        // Copied into the lambda, so the dialog's existence check sees the set as it was at
        // open(), not later changes to m_existing.
        const std::set<std::string> existing = m_existing;
        m_dialog = std::make_unique<CCommParamDlg>(
            *m_settings, *m_links, m_strings, m_prompt,
            SerialSystem{{{"/dev/ttyUSB0", "FT232R USB UART", {kAdapter}}},
                         [existing](const std::string& path) { return existing.contains(path); }});
        m_dialog->open();
        m_combo = m_dialog->findChild<QComboBox*>(QStringLiteral("portCombo"));
        m_device = m_dialog->findChild<QComboBox*>(QStringLiteral("deviceCombo"));
        m_edit = m_dialog->findChild<QLineEdit*>(QStringLiteral("packetSizeEdit"));
        m_service = m_dialog->findChild<QLineEdit*>(QStringLiteral("serviceEdit"));
        m_tokenFile = m_dialog->findChild<QLineEdit*>(QStringLiteral("tokenFileEdit"));
        m_tlsCa = m_dialog->findChild<QLineEdit*>(QStringLiteral("tlsCaEdit"));
        return *m_dialog;
    }
    CCommParamDlg& open() { return open(m_store); }
    void click(QDialogButtonBox::StandardButton which) {
        QAbstractButton* button = test::dialogButton(*m_dialog, which);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // nullopt for any status but Ok, so a missing value and a failed read look the same to the
    // checks.
    std::optional<std::uint32_t> stored(std::string_view name) const {
        const auto read = m_store.readDword(kSettingsKey, name);
        if (read.status != settings::ReadStatus::Ok) return std::nullopt;
        return read.value;
    }
    std::optional<std::string> storedText(std::string_view key, std::string_view name) const {
        const auto read = m_store.readString(key, name);
        if (read.status != settings::ReadStatus::Ok) return std::nullopt;
        return read.value;
    }
    void storeValues(std::uint32_t port, std::uint32_t packetSize) {
        m_store.writeDword(kSettingsKey, kLocalPortValue, port);
        m_store.writeDword(kSettingsKey, kPacketSizeValue, packetSize);
    }
    QStringList portTexts() const {
        QStringList texts;
        for (int i = 0; i < m_combo->count(); ++i)
            texts << m_combo->itemText(i);
        return texts;
    }
    // Ports carry their number as item data. The ASSERT stops only this helper when the port is
    // not offered.
    void selectPort(int port) {
        const int index = m_combo->findData(port);
        ASSERT_GE(index, 0) << port;
        m_combo->setCurrentIndex(index);
    }
    void selectDevice(const std::string& path) {
        // Devices carry their path as item data; an empty path selects the Default item.
        const int index = m_device->findData(QString::fromStdString(path));
        ASSERT_GE(index, 0) << path;
        m_device->setCurrentIndex(index);
    }

    orvento::test::TempFolder m_runtime;
    // Declared after m_runtime because it is built from its path, and members are built in
    // declaration order.
    orvento::test::RuntimeDirOverride m_override{m_runtime.path()};
    // Paths the fake system reports as present. /dev/ttyS1 makes COM2 reachable through its
    // default device, and /dev/ttyS0, COM1's default, is missing.
    std::set<std::string> m_existing{"/dev/pts/3", "/dev/ttyS1", "/dev/ttyUSB0", kAdapter};
    MemorySettingsStore m_store;
    core::StringTable m_strings;
    test::RecordingPrompt m_prompt;
    std::unique_ptr<settings::CManagerSettings> m_settings;
    std::unique_ptr<settings::LinkSettings> m_links;
    std::unique_ptr<CCommParamDlg> m_dialog;
    QComboBox* m_combo = nullptr;
    QComboBox* m_device = nullptr;
    QLineEdit* m_edit = nullptr;
    QLineEdit* m_service = nullptr;
    QLineEdit* m_tokenFile = nullptr;
    QLineEdit* m_tlsCa = nullptr;
};

TEST_F(CommParamDlgTest, OffersThePortsThatReachADevice) {
    const auto& dialog = open();
    EXPECT_EQ(dialog.windowTitle(), "Communication Parameters");
    ASSERT_NE(m_combo, nullptr);
    // Only COM1 and COM2 reach an existing device: COM1 through its stored /dev/pts/3 and COM2
    // through /dev/ttyS1.
    EXPECT_EQ(portTexts(), (QStringList{QStringLiteral("COM1 \u2014 /dev/pts/3"),
                                        QStringLiteral("COM2 \u2014 /dev/ttyS1")}));
    // The devices of the selected port: its default, then what the system lists.
    ASSERT_NE(m_device, nullptr);
    ASSERT_EQ(m_device->count(), 3);
    EXPECT_EQ(m_device->itemText(0), QStringLiteral("Default \u2014 /dev/ttyS0"));
    EXPECT_EQ(m_device->itemText(1), QString::fromStdString(kAdapter) +
                                         QStringLiteral(" (ttyUSB0) \u2014 FT232R USB UART"));
    EXPECT_EQ(m_device->itemText(2), QStringLiteral("/dev/pts/3"));
    // Index 2 is COM1's stored /dev/pts/3, selected because COM1 is the current port.
    EXPECT_EQ(m_device->currentIndex(), 2);
}

TEST_F(CommParamDlgTest, ADeviceThatIsGoneIsMarked) {
    m_existing.erase("/dev/pts/3");
    open();
    // The missing device is marked both in the port's row and in the device list.
    EXPECT_EQ(m_combo->itemText(0), QStringLiteral("COM1 \u2014 /dev/pts/3 (not present)"));
    EXPECT_EQ(m_device->currentText(), QStringLiteral("/dev/pts/3 (not present)"));
}

TEST_F(CommParamDlgTest, ShowsTheStoredValues) {
    storeValues(2, 200);
    m_store.writeString(kSettingsKey, settings::kHaldeServiceValue, "halde.example:6000");
    m_store.writeString(kSettingsKey, settings::kHaldeTokenFileValue, "/etc/orvento/token");
    m_store.writeString(kSettingsKey, settings::kHaldeTlsCaValue, "/etc/orvento/ca.pem");
    open();
    EXPECT_EQ(m_combo->currentData().toInt(), 2);
    EXPECT_EQ(m_device->currentIndex(), 0);  // nothing chosen for COM2
    EXPECT_EQ(m_edit->text(), "200");
    EXPECT_EQ(m_service->text(), "halde.example:6000");
    EXPECT_EQ(m_tokenFile->text(), "/etc/orvento/token");
    EXPECT_EQ(m_tlsCa->text(), "/etc/orvento/ca.pem");
}

TEST_F(CommParamDlgTest, WithoutStoredValuesShowsTheDefaults) {
    open();
    EXPECT_EQ(m_combo->currentData().toInt(), 1);
    EXPECT_EQ(m_edit->text(), "228");
    EXPECT_EQ(m_service->text(), "127.0.0.1:47813");
    EXPECT_EQ(m_tokenFile->text(), "");
    EXPECT_EQ(m_tlsCa->text(), "");
}

// Ports up to 32 are offered; a stored one that reaches nothing is shown selected and kept.
TEST_F(CommParamDlgTest, AStoredPortBeyondNineIsShownAndKept) {
    // COM12's default /dev/ttyS11 is not in m_existing, so it is marked not present, yet it stays
    // selected and OK stores 12 without asking anything.
    storeValues(12, 200);
    const auto& dialog = open();
    EXPECT_EQ(m_combo->currentText(), QStringLiteral("COM12 \u2014 /dev/ttyS11 (not present)"));
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kLocalPortValue), 12u);
    EXPECT_EQ(stored(kPacketSizeValue), 200u);
    EXPECT_EQ(m_settings->localPort(), 12);
}

TEST_F(CommParamDlgTest, OkStoresThePortItsDevicePacketSizeAndRemoteService) {
    storeValues(1, 200);
    const auto& dialog = open();
    selectPort(2);
    selectDevice(kAdapter);
    // The port's row names the device it now reaches, and stays selected.
    EXPECT_EQ(m_combo->currentText(),
              QStringLiteral("COM2 \u2014 ") + QString::fromStdString(kAdapter));
    m_edit->setText(QStringLiteral("128"));
    // Blanks around the service are trimmed before storing, as the stored value checked below
    // shows.
    m_service->setText(QStringLiteral(" halde.example:6000 "));
    m_tokenFile->setText(QStringLiteral("/etc/orvento/token"));
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_prompt.asked().empty());
    EXPECT_EQ(stored(kLocalPortValue), 2u);
    EXPECT_EQ(stored(kPacketSizeValue), 128u);
    EXPECT_EQ(storedText(kDevicesKey, "COM2"), kAdapter);
    // COM1 keeps its device while COM2 gets the adapter.
    EXPECT_EQ(storedText(kDevicesKey, "COM1"), "/dev/pts/3");
    EXPECT_EQ(storedText(kSettingsKey, settings::kHaldeServiceValue), "halde.example:6000");
    EXPECT_EQ(storedText(kSettingsKey, settings::kHaldeTokenFileValue), "/etc/orvento/token");
    // An empty CA field stores no value at all, not an empty string.
    EXPECT_EQ(storedText(kSettingsKey, settings::kHaldeTlsCaValue), std::nullopt);
    // The settings object the program connects with has them too.
    EXPECT_EQ(m_links->device(2), kAdapter);
    EXPECT_EQ(m_links->haldeService(), "halde.example:6000");
}

TEST_F(CommParamDlgTest, TheDefaultRemovesTheChosenDevice) {
    open();
    // The empty path is the Default item; on COM1 the port row then shows /dev/ttyS0, which is
    // missing.
    selectDevice("");
    EXPECT_EQ(m_combo->itemText(0), QStringLiteral("COM1 \u2014 /dev/ttyS0 (not present)"));
    click(QDialogButtonBox::Ok);
    // OK then removes COM1's device entry rather than storing the default path.
    EXPECT_EQ(storedText(kDevicesKey, "COM1"), std::nullopt);
    EXPECT_FALSE(m_links->device(1));
}

// A port whose link in the runtime folder comes first says so beside its device.
TEST_F(CommParamDlgTest, APortLinkIsNoted) {
    // The link is made in the temporary runtime folder the fixture set up, pointing at COM1's
    // device.
    ASSERT_TRUE(link::ensurePortLinkFolder());
    const auto portLink = std::filesystem::path(link::portLinkFolder()) / "COM1";
    std::filesystem::create_symlink("/dev/pts/3", portLink);
    open();
    const auto* note = m_dialog->findChild<QLabel*>(QStringLiteral("portNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text().toStdString(), "COM1 is the link " + portLink.string() +
                                              ", which comes before a device chosen here.");
    selectPort(2);
    // The note follows the selected port: COM2 has no link, so the note hides.
    EXPECT_TRUE(note->isHidden());
}

// A packet size text the dialog refuses, and the string table id of the warning it must show.
struct BadSize {
    const char* text;
    std::uint32_t message;
};

// Prints a case as its quoted text, so a failing parameter is named readably.
std::ostream& operator<<(std::ostream& os, const BadSize& c) {
    return os << '"' << c.text << '"';
}

class CommParamBadSize : public CommParamDlgTest, public ::testing::WithParamInterface<BadSize> {};

// A wrong packet size is reported, and the dialog stays open with the text as typed; nothing is
// stored.
TEST_P(CommParamBadSize, KeepsTheDialogOpenWithTheMessage) {
    storeValues(1, 200);
    // Snapshot of the keys, used to show that a refused OK creates none.
    const auto before = m_store.keys();
    const auto& dialog = open();
    selectPort(2);
    m_edit->setText(QString::fromLatin1(GetParam().text));
    click(QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_edit->text(), QString::fromLatin1(GetParam().text));
    const auto asked = m_prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, m_strings.text(GetParam().message));
    EXPECT_EQ(asked[0].icon, core::PromptIcon::Warning);
    EXPECT_EQ(m_store.keys(), before);
    EXPECT_EQ(m_settings->localPort(), 1);
    EXPECT_EQ(m_settings->packetSize(), 200);

    // Put right, the same dialog then closes and stores.
    m_edit->setText(QStringLiteral("256"));
    // The same dialog now accepts and also stores COM2, which was chosen before the error.
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored(kLocalPortValue), 2u);
    EXPECT_EQ(stored(kPacketSizeValue), 256u);
}

// 129 gets the odd-size warning. 127 and 258 lie on either side of the accepted 128 and 256. Empty
// and non-numeric text also get the range warning.
INSTANTIATE_TEST_SUITE_P(Texts, CommParamBadSize,
                         ::testing::Values(BadSize{"129", core::strings::kPacketSizeOdd},
                                           BadSize{"258", core::strings::kPacketSizeRange},
                                           BadSize{"127", core::strings::kPacketSizeRange},
                                           BadSize{"", core::strings::kPacketSizeRange},
                                           BadSize{"abc", core::strings::kPacketSizeRange}));

// A wrong Remote Service field keeps the dialog open with a message, the field in focus, and
// nothing stored.
TEST_F(CommParamDlgTest, AWrongRemoteServiceFieldIsReported) {
    struct Case {
        const char* address;
        const char* tokenFile;
        const char* tlsCa;
        const char* wrong;  // the field's object name
    };
    // Each row makes one field wrong while the fields before it are valid, and names the field
    // that must take the focus.
    const Case cases[] = {
        {"halde.example", "", "", "serviceEdit"},
        {"halde.example:6000", "token.txt", "", "tokenFileEdit"},
        {"halde.example:6000", "/etc/orvento/token", "ca.pem", "tlsCaEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        // A fresh empty store for each row, so its staying empty shows that nothing was written.
        MemorySettingsStore store;
        const auto& dialog = open(store);
        // Counted before the click, since m_prompt keeps its records across rows.
        const std::size_t before = m_prompt.asked().size();
        m_service->setText(QString::fromLatin1(c.address));
        m_tokenFile->setText(QString::fromLatin1(c.tokenFile));
        m_tlsCa->setText(QString::fromLatin1(c.tlsCa));
        click(QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        const auto asked = m_prompt.asked();
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.back().icon, core::PromptIcon::Warning);
        ASSERT_NE(dialog.focusWidget(), nullptr);
        EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromLatin1(c.wrong));
        EXPECT_TRUE(store.keys().empty());
        // The link settings still hold the default service, so a refused OK also leaves the
        // in-memory settings unchanged.
        EXPECT_EQ(m_links->haldeService(), "127.0.0.1:47813");
    }
}

TEST_F(CommParamDlgTest, CancelWritesNothing) {
    storeValues(1, 200);
    const auto before = m_store.keys();
    const auto& dialog = open();
    selectPort(2);
    selectDevice(kAdapter);
    m_edit->setText(QStringLiteral("130"));
    m_service->setText(QStringLiteral("halde.example:6000"));
    // Cancel after changing port, device, packet size and service; none of it may reach the store
    // or the settings objects.
    click(QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_store.keys(), before);
    EXPECT_EQ(m_settings->localPort(), 1);
    EXPECT_EQ(m_settings->packetSize(), 200);
    EXPECT_FALSE(m_links->device(2));
    EXPECT_EQ(m_links->haldeService(), "127.0.0.1:47813");
    EXPECT_TRUE(m_prompt.asked().empty());
}

// A run for a remote unit named on the command line keeps the stored settings as they are; the
// changes still count for this run.
TEST_F(CommParamDlgTest, WithSavingOffNothingIsWritten) {
    const auto before = m_store.keys();
    open();
    // Saving is turned off on the settings object the dialog already holds. OK then leaves the
    // store alone but still updates the link settings for this run.
    m_settings->disableSave();
    selectPort(2);
    m_service->setText(QStringLiteral("halde.example:6000"));
    click(QDialogButtonBox::Ok);
    EXPECT_EQ(m_store.keys(), before);
    // No port value appears in the store, although COM2 was chosen.
    EXPECT_EQ(stored(kLocalPortValue), std::nullopt);
    EXPECT_EQ(m_links->haldeService(), "halde.example:6000");
    EXPECT_TRUE(m_prompt.asked().empty());
}

TEST_F(CommParamDlgTest, FailedSaveIsReported) {
    ReadOnlyStore store;
    const auto& dialog = open(store);
    // OK with the defaults. ReadOnlyStore refuses the writes; the dialog still closes, but reports
    // the failure once, with an error icon.
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    const auto asked = m_prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, m_strings.text(core::strings::kSaveSettingsFailed));
    EXPECT_EQ(asked[0].icon, core::PromptIcon::Error);
}

}  // namespace
}  // namespace orvento::gui
