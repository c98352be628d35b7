#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "../app/TempFolder.h"
#include "DialogTestSupport.h"
#include "core/StringTable.h"
#include "gui/CCommParamDlg.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {
namespace {

using settings::kLocalPortValue;
using settings::kPacketSizeValue;
using settings::kSettingsKey;
using settings::MemorySettingsStore;

// A store whose writes all fail, as a settings file on a read-only disk.
class ReadOnlyStore final : public MemorySettingsStore {
public:
    bool createKey(std::string_view) override { return false; }
    bool writeDword(std::string_view, std::string_view, std::uint32_t) override { return false; }
};

// The dialog over a store in memory, with COM1 configured to a pseudo-terminal and no port links
// of the user in the way.
class CommParamDlgTest : public ::testing::Test {
protected:
    CCommParamDlg& open(MemorySettingsStore& store) {
        m_settings = std::make_unique<settings::CManagerSettings>(store);
        m_dialog = std::make_unique<CCommParamDlg>(*m_settings, m_devices, m_strings, m_prompt);
        m_dialog->open();
        m_combo = m_dialog->findChild<QComboBox*>(QStringLiteral("portCombo"));
        m_edit = m_dialog->findChild<QLineEdit*>(QStringLiteral("packetSizeEdit"));
        return *m_dialog;
    }
    CCommParamDlg& open() { return open(m_store); }
    void click(QDialogButtonBox::StandardButton which) {
        QAbstractButton* button = test::dialogButton(*m_dialog, which);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::optional<std::uint32_t> stored(std::string_view name) const {
        const auto read = m_store.readDword(kSettingsKey, name);
        if (read.status != settings::ReadStatus::Ok) return std::nullopt;
        return read.value;
    }
    void storeValues(std::uint32_t port, std::uint32_t packetSize) {
        m_store.writeDword(kSettingsKey, kLocalPortValue, port);
        m_store.writeDword(kSettingsKey, kPacketSizeValue, packetSize);
    }

    orvento::test::TempFolder m_runtime;
    orvento::test::RuntimeDirOverride m_override{m_runtime.path()};
    link::ConfiguredDevice m_devices = [](int n) -> std::optional<std::string> {
        if (n == 1) return "/dev/pts/3";
        return std::nullopt;
    };
    MemorySettingsStore m_store;
    core::StringTable m_strings;
    test::RecordingPrompt m_prompt;
    std::unique_ptr<settings::CManagerSettings> m_settings;
    std::unique_ptr<CCommParamDlg> m_dialog;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_edit = nullptr;
};

TEST_F(CommParamDlgTest, OffersNinePortsWithTheirDevices) {
    const auto& dialog = open();
    EXPECT_EQ(dialog.windowTitle(), "Communication Parameters");
    ASSERT_NE(m_combo, nullptr);
    ASSERT_EQ(m_combo->count(), 9);
    EXPECT_EQ(m_combo->itemText(0), QStringLiteral("COM1 \u2014 /dev/pts/3"));
    EXPECT_EQ(m_combo->itemText(1), QStringLiteral("COM2 \u2014 /dev/ttyS1"));
    EXPECT_EQ(m_combo->itemText(8), QStringLiteral("COM9 \u2014 /dev/ttyS8"));
}

TEST_F(CommParamDlgTest, DeviceThatResolvesToNothingShowsNone) {
    m_devices = [](int n) -> std::optional<std::string> {
        if (n == 2) return "";
        return std::nullopt;
    };
    open();
    EXPECT_EQ(m_combo->itemText(1), QStringLiteral("COM2 \u2014 (none)"));
}

TEST_F(CommParamDlgTest, ShowsTheStoredValues) {
    storeValues(3, 200);
    open();
    EXPECT_EQ(m_combo->currentIndex(), 2);
    EXPECT_EQ(m_edit->text(), "200");
}

TEST_F(CommParamDlgTest, WithoutStoredValuesShowsTheDefaults) {
    open();
    EXPECT_EQ(m_combo->currentIndex(), 0);
    EXPECT_EQ(m_edit->text(), "228");
}

TEST_F(CommParamDlgTest, PortBeyondNineShowsNoSelectionAndOkKeepsIt) {
    storeValues(12, 200);
    const auto& dialog = open();
    EXPECT_EQ(m_combo->currentIndex(), -1);
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kLocalPortValue), 12u);
    EXPECT_EQ(stored(kPacketSizeValue), 200u);
    EXPECT_EQ(m_settings->localPort(), 12);
}

TEST_F(CommParamDlgTest, OkStoresTheSelectedPortAndPacketSize) {
    storeValues(3, 200);
    const auto& dialog = open();
    m_combo->setCurrentIndex(4);
    m_edit->setText(QStringLiteral("128"));
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kLocalPortValue), 5u);
    EXPECT_EQ(stored(kPacketSizeValue), 128u);
    EXPECT_TRUE(m_prompt.asked().empty());
}

struct BadSize {
    const char* text;
    std::uint32_t message;
};

std::ostream& operator<<(std::ostream& os, const BadSize& c) {
    return os << '"' << c.text << '"';
}

class CommParamBadSize : public CommParamDlgTest, public ::testing::WithParamInterface<BadSize> {};

// A wrong packet size is reported, and the dialog stays open with the text as typed; nothing is
// stored.
TEST_P(CommParamBadSize, KeepsTheDialogOpenWithTheMessage) {
    storeValues(3, 200);
    const auto before = m_store.keys();
    const auto& dialog = open();
    m_combo->setCurrentIndex(6);
    m_edit->setText(QString::fromLatin1(GetParam().text));
    click(QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_edit->text(), QString::fromLatin1(GetParam().text));
    const auto asked = m_prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, m_strings.text(GetParam().message));
    EXPECT_EQ(asked[0].icon, core::PromptIcon::Warning);
    EXPECT_EQ(m_store.keys(), before);
    EXPECT_EQ(m_settings->localPort(), 3);
    EXPECT_EQ(m_settings->packetSize(), 200);

    // Put right, the same dialog then closes and stores.
    m_edit->setText(QStringLiteral("256"));
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored(kLocalPortValue), 7u);
    EXPECT_EQ(stored(kPacketSizeValue), 256u);
}

INSTANTIATE_TEST_SUITE_P(Texts, CommParamBadSize,
                         ::testing::Values(BadSize{"129", core::strings::kPacketSizeOdd},
                                           BadSize{"258", core::strings::kPacketSizeRange},
                                           BadSize{"127", core::strings::kPacketSizeRange},
                                           BadSize{"", core::strings::kPacketSizeRange},
                                           BadSize{"abc", core::strings::kPacketSizeRange}));

TEST_F(CommParamDlgTest, CancelWritesNothing) {
    storeValues(3, 200);
    const auto before = m_store.keys();
    const auto& dialog = open();
    m_combo->setCurrentIndex(0);
    m_edit->setText(QStringLiteral("130"));
    click(QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_store.keys(), before);
    EXPECT_EQ(m_settings->localPort(), 3);
    EXPECT_EQ(m_settings->packetSize(), 200);
    EXPECT_TRUE(m_prompt.asked().empty());
}

TEST_F(CommParamDlgTest, FailedSaveIsReported) {
    ReadOnlyStore store;
    const auto& dialog = open(store);
    click(QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog.isVisible());
    const auto asked = m_prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, m_strings.text(core::strings::kSaveSettingsFailed));
    EXPECT_EQ(asked[0].icon, core::PromptIcon::Error);
}

}  // namespace
}  // namespace orvento::gui
