#include <gtest/gtest.h>

#include <QPainter>
#include <QRegularExpression>

#include "../app/TempFolder.h"
#include "DialogTestSupport.h"
#include "gui/VersionPicture.h"

namespace orvento::gui {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
const QColor kOlive(42, 44, 10);

QImage image(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture drawn on a white background, to find the text in it.
QImage drawnOnWhite(const QString& version, const QString& stamp) {
    QPixmap white(kVersionPictureSize);
    white.fill(Qt::white);
    QImage canvas(kVersionPictureSize, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    drawVersionPicture(painter, white, version, stamp);
    painter.end();
    return canvas;
}

// True when some pixel of the area has exactly the colour.
bool hasColour(const QImage& picture, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(picture.pixel(x, y)) == colour) return true;
    return false;
}

TEST(VersionPicture, MissingArtworkGivesAPlainGradient) {
    const orvento::test::TempFolder folder;
    const QImage missing = image(
        versionPictureBackground(QString::fromStdString((folder.path() / "missing.svg").string())));
    ASSERT_EQ(missing.size(), kVersionPictureSize);
    // A gradient from top to bottom: rows differ, each row is one colour.
    EXPECT_NE(missing.pixel(10, 0), missing.pixel(10, 299));
    EXPECT_EQ(missing.pixel(0, 150), missing.pixel(499, 150));

    // Artwork that does not parse gives the same.
    const auto broken = folder.write("broken.svg", "<svg this is not");
    EXPECT_EQ(image(versionPictureBackground(QString::fromStdString(broken.string()))), missing);
    // So does the resource while the program is built without it, as these tests are.
    EXPECT_EQ(image(versionPictureBackground()), missing);
}

TEST(VersionPicture, ArtworkIsRenderedAtThePictureSize) {
    const orvento::test::TempFolder folder;
    // Twice as large as the picture: it is scaled to fit.
    const auto file = folder.write(
        "art.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="600" viewBox="0 0 1000 600">)"
        R"(<rect width="1000" height="600" fill="#0000ff"/>)"
        R"(<rect x="500" y="300" width="500" height="300" fill="#ff0000"/></svg>)");
    const QImage art = image(versionPictureBackground(QString::fromStdString(file.string())));
    ASSERT_EQ(art.size(), kVersionPictureSize);
    EXPECT_EQ(QColor(art.pixel(10, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(art.pixel(240, 140)), QColor(Qt::blue));
    EXPECT_EQ(QColor(art.pixel(260, 160)), QColor(Qt::red));
    EXPECT_EQ(QColor(art.pixel(499, 299)), QColor(Qt::red));
}

TEST(VersionPicture, VersionEndsAtX252OnBaseline208) {
    const QImage picture = drawnOnWhite(QStringLiteral("Version 4.5"), {});
    // The background covers the whole canvas from the top left corner.
    EXPECT_EQ(test::inkBounds(picture, kWhite, picture.rect()),
              test::inkBounds(picture, kWhite, QRect(100, 180, 200, 40)));
    const QRect text = test::inkBounds(picture, kWhite, picture.rect());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LE(text.right(), 252);
    EXPECT_GE(text.right(), 246);
    EXPECT_LE(text.bottom(), 208);
    EXPECT_GE(text.bottom(), 205);
    // A 12-pixel font: capitals stand 7 to 11 pixels high.
    EXPECT_GE(text.height(), 7);
    EXPECT_LE(text.height(), 12);
    EXPECT_TRUE(hasColour(picture, text, kOlive));
}

TEST(VersionPicture, LongerVersionGrowsToTheLeft) {
    const QRect shortText =
        test::inkBounds(drawnOnWhite(QStringLiteral("4.5"), {}), kWhite, QRect(0, 0, 500, 300));
    const QRect longText = test::inkBounds(drawnOnWhite(QStringLiteral("Version 4.5 field"), {}),
                                           kWhite, QRect(0, 0, 500, 300));
    EXPECT_LT(longText.left(), shortText.left() - 40);
    EXPECT_NEAR(longText.right(), shortText.right(), 3);
}

TEST(VersionPicture, StampEndsAtX294OnBaseline224) {
    const QImage picture = drawnOnWhite(QStringLiteral("Version 4.5"), buildStamp());
    const QRect stamp = test::inkBounds(picture, kWhite, QRect(0, 212, 500, 88));
    ASSERT_FALSE(stamp.isEmpty());
    EXPECT_LE(stamp.right(), 294);
    EXPECT_GE(stamp.right(), 288);
    EXPECT_LE(stamp.bottom(), 224);
    EXPECT_GE(stamp.bottom(), 221);
    EXPECT_TRUE(hasColour(picture, stamp, kOlive));
    // Without a stamp nothing is drawn there.
    const QImage plain = drawnOnWhite(QStringLiteral("Version 4.5"), {});
    EXPECT_TRUE(test::inkBounds(plain, kWhite, QRect(0, 212, 500, 88)).isEmpty());
}

TEST(VersionPicture, BuildStampIsDateTwoBlanksTime) {
    static const QRegularExpression format(
        QStringLiteral(R"(^[A-Z][a-z]{2} [ \d]\d \d{4}  \d\d:\d\d:\d\d$)"));
    EXPECT_TRUE(format.match(buildStamp()).hasMatch()) << buildStamp().toStdString();
}

}  // namespace
}  // namespace orvento::gui
