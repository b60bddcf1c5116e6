// The icon set: every name the program uses exists and renders, colours apply, and the
// symbolic (filled) form installed for icon themes looks the same as the drawn one.

#include "ui/menubar/icons.h"
#include "ui/menubar/menu_bar_label.h"
#include "ui/menubar/tabular_figures.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace pinnet;

namespace {

// The symbol names the panel, its sections and the tray refer to.
const QStringList kUsedSymbols = {"calendar",
                                  "record.circle",
                                  "calendar.badge.clock",
                                  "checkmark.circle",
                                  "checkmark.circle.fill",
                                  "brain.head.profile",
                                  "checklist",
                                  "calendar.badge.exclamationmark",
                                  "exclamationmark.triangle",
                                  "flame",
                                  "chevron.down",
                                  "video.fill",
                                  "circle",
                                  "arrow.clockwise",
                                  "power",
                                  "tray.and.arrow.down",
                                  "return",
                                  "eye",
                                  "eye.slash",
                                  "creditcard",
                                  "arrow.up.right",
                                  "arrow.down.right",
                                  "clock.arrow.circlepath"};

// Habits appear twice because a finished set has a symbol of its own. The list is kept by hand: a
// new kind of mode has to be added here, or the tray symbol test will not see it.
QList<MenuBarLabel::Mode> everyMode()
{
    return {MenuBarLabel::Mode::now("a"),     MenuBarLabel::Mode::countdown("a", "1m"),
            MenuBarLabel::Mode::habits(1, 2), MenuBarLabel::Mode::habits(2, 2),
            MenuBarLabel::Mode::focus(0.5),   MenuBarLabel::Mode::chores(3),
            MenuBarLabel::Mode::error(),      MenuBarLabel::Mode::loading(),
            MenuBarLabel::Mode::idle()};
}

// Counts the pixels that are touched at all: a faint edge pixel weighs as much as an opaque one.
int coverage(const QImage &image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return covered;
}

// Draws with Qt's SVG renderer directly, not through Icons, so the symbolic form is compared by an
// independent route.
QImage renderSvg(const QByteArray &svg, int size)
{
    QSvgRenderer renderer(svg);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before alpha is measured.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    return img;
}

} // namespace

class IconsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyUsedSymbolRenders();
    void trayModesUseTraySymbols();
    void colourAndRatioApply();
    void unknownSymbolsAreEmpty();
    void symbolicFormMatches_data();
    void symbolicFormMatches();
    void buildTreeThemeHasTheTrayIcons();
    void tabularFiguresEverywhere();
};

void IconsTest::everyUsedSymbolRenders()
{
    for (const QString &symbol : kUsedSymbols) {
        QVERIFY2(Icons::contains(symbol), qPrintable(symbol));
        const QImage img = Icons::image(symbol, 16, Qt::black);
        QCOMPARE(img.size(), QSize(16, 16));
        // Recognisable marks, neither empty nor a blot.
        const int covered = coverage(img);
        // Allows 17 to 191 of the 256 pixels.
        QVERIFY2(covered > 16 && covered < 16 * 16 * 3 / 4, qPrintable(symbol));
    }
    // Together with the loop this works in both directions: each listed name exists, and an icon
    // added to the set without being listed above makes the counts differ.
    QCOMPARE(Icons::symbolNames().size(), kUsedSymbols.size());
}

void IconsTest::trayModesUseTraySymbols()
{
    for (const MenuBarLabel::Mode &mode : everyMode()) {
        // The theme test below looks for files by traySymbolNames(), so a mode whose icon is
        // missing from that list would escape it.
        QVERIFY2(Icons::traySymbolNames().contains(mode.iconName()), qPrintable(mode.iconName()));
        QVERIFY(Icons::contains(mode.iconName()));
    }
    // Dots become dashes between a fixed prefix and suffix.
    QCOMPARE(Icons::themeIconName("calendar.badge.clock"),
             QStringLiteral("pinnet-calendar-badge-clock-symbolic"));
}

void IconsTest::colourAndRatioApply()
{
    const QColor red(0xd0, 0x20, 0x20);
    // The size is in logical pixels: 16 at ratio 2.0 gives an image of 32 by 32.
    const QImage img = Icons::image("circle", 16, red, 2.0);
    QCOMPARE(img.size(), QSize(32, 32));
    QCOMPARE(img.devicePixelRatio(), 2.0);
    bool sawOpaque = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            // Only opaque pixels are compared, since rounding in blended edge pixels can shift
            // their colour. The flag makes an image without any opaque pixel fail instead of
            // passing unchecked.
            if (qAlpha(px) == 255) {
                sawOpaque = true;
                QCOMPARE(QColor(px), red);
            }
        }
    }
    QVERIFY(sawOpaque);

    // Alpha of the colour fades the whole icon.
    const QImage faded = Icons::image("record.circle", 16, QColor(0, 0, 0, 100));
    int maxAlpha = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            maxAlpha = qMax(maxAlpha, qAlpha(faded.pixel(x, y)));
    // The alpha must land near 100. Applied to each shape in turn, it would build up where shapes
    // overlap: two layers of 100 give about 161, which is out of range.
    QVERIFY(maxAlpha > 80 && maxAlpha < 120);

    const QPixmap pm = Icons::icon("flame", Qt::white).pixmap(24, 24);
    QCOMPARE(pm.size(), QSize(24, 24));
    QVERIFY(coverage(pm.toImage()) > 0);
}

void IconsTest::unknownSymbolsAreEmpty()
{
    // A path that leads out of a folder and back, or a name with its file suffix, must miss just
    // as an invented name does.
    for (const char *name : {"no.such.symbol", "", "../icons/calendar", "calendar.svg"}) {
        QVERIFY2(!Icons::contains(name), name);
        QVERIFY(Icons::svg(name).isEmpty());
        QVERIFY(Icons::symbolicSvg(name).isEmpty());
        QCOMPARE(coverage(Icons::image(name, 16, Qt::black)), 0);
    }
}

// One row for each symbol, so a failure names the icon. The rows come from the set itself and not
// from the list above.
void IconsTest::symbolicFormMatches_data()
{
    QTest::addColumn<QString>("symbol");
    for (const QString &symbol : Icons::symbolNames())
        QTest::newRow(qPrintable(symbol)) << symbol;
}

void IconsTest::symbolicFormMatches()
{
    QFETCH(QString, symbol);
    const QByteArray symbolic = Icons::symbolicSvg(symbol);
    // Icon themes recolour by forcing `fill`: nothing may rely on a stroke.
    QVERIFY(!symbolic.contains("stroke"));
    QVERIFY(!symbolic.contains("currentColor"));
    // The pixel comparison below looks at alpha alone, so this check is what pins the grey.
    QVERIFY(symbolic.contains("fill=\"#bebebe\""));

    // Larger than the tray size, so that edge pixels make up a smaller share of the ink.
    constexpr int size = 48;
    const QImage drawn = Icons::image(symbol, size, QColor(0xbe, 0xbe, 0xbe));
    const QImage filled = renderSvg(symbolic, size);
    qint64 difference = 0;
    qint64 ink = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sums absolute differences, so ink missing in one place cannot cancel extra ink in
            // another. The limit is 5 percent: for an ink of 100000 the difference may reach 4999.
            // A blank drawing fails too, as 0 is not less than 0.
            difference += qAbs(qAlpha(drawn.pixel(x, y)) - qAlpha(filled.pixel(x, y)));
            ink += qAlpha(drawn.pixel(x, y));
        }
    }
    // Anti-aliasing may differ along the edges, the shapes may not.
    QVERIFY2(difference * 20 < ink,
             qPrintable(QStringLiteral("%1 of %2").arg(difference).arg(ink)));
}

// Needs the theme folder that the build generates, so it checks files on disk and not just names.
void IconsTest::buildTreeThemeHasTheTrayIcons()
{
    const QString root = Icons::themeSearchPath();
    QVERIFY2(!root.isEmpty(), "the build generates the hicolor theme");
    for (const QString &symbol : Icons::traySymbolNames()) {
        const QString file =
            root + "/hicolor/scalable/apps/" + Icons::themeIconName(symbol) + ".svg";
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }
    QVERIFY(QFileInfo::exists(root + "/hicolor/scalable/apps/pinnet.svg"));
    QVERIFY(!Icons::appIcon().isNull());
}

void IconsTest::tabularFiguresEverywhere()
{
    int checked = 0;
    // Covers whichever font families the machine has, so the set checked differs between systems.
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(13);
        QVERIFY2(hasTabularDigits(withTabularFigures(font)), qPrintable(family));
        ++checked;
    }
    // Without any font the loop would pass having tested nothing.
    QVERIFY(checked > 0);
    QFont dejavu(QStringLiteral("DejaVu Sans"));
    dejavu.setPixelSize(13);
    // The text must come back escaped and with no markup added around the digits for this font.
    QCOMPARE(tabularFiguresHtml("3/5 <b>", dejavu), QStringLiteral("3/5 &lt;b&gt;"));
}

// Pixmaps and the font database need a GUI application object, which this main creates.
QTEST_MAIN(IconsTest)
#include "icons_test.moc"
