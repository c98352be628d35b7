// The pictures compiled into the program: every toolbar icon, the program icon and the splash
// picture load from the resources, draw under Qt's own SVG renderer without complaint, and the
// splash leaves the program a plain light band for the version and build date.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OrventoResources.h"

namespace orvento::resources {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Collects Qt's warnings while it lives, so that a picture using SVG that Qt cannot draw fails.
class WarningCatcher {
public:
    WarningCatcher() {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    const QStringList& messages() const { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) s_messages << text;
    }

    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

QByteArray readResource(const std::string& path) {
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The text of every <text> element, in document order.
QStringList textElements(const QByteArray& svg) {
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    if (xml.hasError()) ADD_FAILURE() << "not well-formed: " << xml.errorString().toStdString();
    return texts;
}

QImage render(QSvgRenderer& svg, QSize size, QColor background) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(QColor colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

struct PictureCase {
    std::string path;
    QRectF viewBox;
};

std::vector<PictureCase> pictureCases() {
    std::vector<PictureCase> cases;
    for (const std::string_view name : kToolbarIcons)
        cases.push_back({iconPath(name), QRectF(0, 0, 16, 16)});
    cases.push_back({iconPath(kProgramIcon), QRectF(0, 0, 48, 48)});
    cases.push_back({std::string(kSplashPath), QRectF(0, 0, 500, 300)});
    return cases;
}

TEST(Pictures, EachLoadsFromTheResourcesAndDrawsWithoutWarnings) {
    for (const PictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.path);
        const QByteArray data = readResource(c.path);
        ASSERT_FALSE(data.isEmpty()) << "not in the resources";

        WarningCatcher warnings;
        QSvgRenderer svg(data);
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBoxF(), c.viewBox);
        const QImage image = render(svg, c.viewBox.size().toSize(), Qt::transparent);
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();

        // A picture that Qt draws as (nearly) nothing is as broken as a missing one.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) ++painted;
        EXPECT_GT(painted, image.width() * image.height() / 8);
    }
}

TEST(Pictures, IconsCarryNoText) {
    std::vector<std::string_view> names(kToolbarIcons.begin(), kToolbarIcons.end());
    names.push_back(kProgramIcon);
    for (const std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(textElements(readResource(iconPath(name))).isEmpty());
    }
}

TEST(Pictures, IconNamesMapToResourcePaths) {
    EXPECT_EQ(iconPath("gps-status"), ":/icons/gps-status.svg");
    EXPECT_EQ(iconPath(kProgramIcon), ":/icons/orvento.svg");
    EXPECT_FALSE(QFile::exists(qs(iconPath("no-such-icon"))));
}

TEST(Splash, ShowsTheProductNameAndSubtitleButNoVersion) {
    // The program draws the version itself; a version in the artwork would contradict it.
    const QStringList texts = textElements(readResource(std::string(kSplashPath)));
    EXPECT_EQ(texts, (QStringList{"Orvento", "LMU commissioning and maintenance"}));
}

TEST(Splash, LeavesAPlainLightBandForTheVersionAndBuildDate) {
    QSvgRenderer svg(readResource(std::string(kSplashPath)));
    ASSERT_TRUE(svg.isValid());
    // Rendered as the program renders it: on white, at its own size.
    const QImage image = render(svg, QSize(500, 300), Qt::white);

    // The version ends at x 252 on baseline 208, the build date at x 294 on baseline 224, both in
    // 12-pixel type; the date starts well right of x 120.
    const QRect band(120, 195, 177, 36);
    const double text = luminance(QColor(42, 44, 10));
    double darkest = 1.0;
    double lightest = 0.0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const double l = luminance(QColor(image.pixel(x, y)));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    }
    // Contrast of at least 7:1 with the dark olive text everywhere in the band ...
    EXPECT_GE((darkest + 0.05) / (text + 0.05), 7.0) << "darkest luminance " << darkest;
    // ... and no drawing in it: only a gentle change of shade.
    EXPECT_LT(lightest - darkest, 0.06);
}

}  // namespace
}  // namespace orvento::resources
