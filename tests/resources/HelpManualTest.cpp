// The HTML manual: a single self-contained file whose links all land, which quotes the program's
// messages as the program shows them, and which the build copies beside the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/StringTable.h"

namespace {

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QStringList attributeValues(const QString& html, const QString& attribute) {
    QStringList values;
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                                     QRegularExpression::CaseInsensitiveOption);
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

class HelpManual : public ::testing::Test {
protected:
    void SetUp() override {
        m_html = readText(QStringLiteral(ORVENTO_HELP_SOURCE));
        ASSERT_FALSE(m_html.isEmpty()) << "cannot read " << ORVENTO_HELP_SOURCE;
    }

    QString m_html;
};

TEST_F(HelpManual, NeedsNothingBesideItself) {
    const QString lower = m_html.toLower();
    // No scripts, no pictures, style sheets or fonts from elsewhere.
    for (const char* banned : {"<script", "<img", "<link", "<iframe", "@import", "url("})
        EXPECT_FALSE(lower.contains(QLatin1String(banned))) << banned;
    EXPECT_TRUE(attributeValues(m_html, QStringLiteral("src")).isEmpty());
    // Every link stays inside the page.
    for (const QString& target : attributeValues(m_html, QStringLiteral("href")))
        EXPECT_TRUE(target.startsWith('#')) << target.toStdString();
}

TEST_F(HelpManual, EveryLinkLandsOnAnAnchorAndAnchorsAreUnique) {
    const QStringList ids = attributeValues(m_html, QStringLiteral("id"));
    const QSet<QString> anchors(ids.begin(), ids.end());
    EXPECT_EQ(anchors.size(), ids.size()) << "an id is used twice";
    const QStringList links = attributeValues(m_html, QStringLiteral("href"));
    EXPECT_FALSE(links.isEmpty());
    for (const QString& link : links)
        EXPECT_TRUE(anchors.contains(link.mid(1))) << link.toStdString();
}

TEST_F(HelpManual, QuotesTheProgramsMessagesWordForWord) {
    namespace strings = orvento::core::strings;
    const orvento::core::StringTable table;
    // Runs of white space compare as one blank: line breaks differ between the HTML and a message.
    const QString page = m_html.simplified();
    for (const std::uint32_t id :
         {strings::kConnectionFailed, strings::kIncompatibleUnit, strings::kBrowserUnavailable,
          strings::kMeasurementModeQuestion}) {
        const QString message = QString::fromStdString(table.text(id)).simplified();
        ASSERT_FALSE(message.isEmpty()) << id;
        EXPECT_TRUE(page.contains(message)) << message.toStdString();
    }
}

TEST_F(HelpManual, TheBuildCopiesItBesideTheProgram) {
    const QString copy =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvento-help.html"));
    EXPECT_EQ(readText(copy), m_html) << copy.toStdString();
}

}  // namespace
