// What the settings window says and in which colour: the footer (the endpoint is the user's
// text inside rich text), the login-item hint, and the status colours on light and dark
// windows.

#include "settings/settings_texts.h"

#include <QPalette>
#include <QTest>
#include <QTextDocument>

using namespace pinnet;
using namespace pinnet::SettingsTexts;

// QTest keeps column values by their metatype, so both enums are declared to it here, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(pinnet::LoginItemStatus)
Q_DECLARE_METATYPE(pinnet::SettingsTexts::Tone)

namespace {

// Relative luminance, from 0 for black to 1 for white: the sRGB curve is undone per channel, then
// the channels are weighted. The weights add up to 1 (0.2126 + 0.7152 + 0.0722), so a grey gives
// its own linear value: 0x35 is 53/255 = 0.208, which becomes about 0.036.
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        // Near black the sRGB curve is a straight line; the power law holds above it.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger over the smaller makes the argument order irrelevant. The 0.05 keeps the
    // ratio finite against black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sets just the two roles the rows differ in; the others stay as a default QPalette has them.
QPalette windowOf(const QColor &window, const QColor &text)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    return p;
}

} // namespace

class TextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void footer_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("named"); // what the first sentence ends with
        QTest::newRow("empty") << QString() << QStringLiteral("the endpoint above");
        // Blanks alone count as no endpoint, so the sentence falls back to the same words as for
        // an empty one.
        QTest::newRow("blanks and a line break")
            << QStringLiteral("  \t\n ") << QStringLiteral("the endpoint above");
        QTest::newRow("trimmed") << QStringLiteral("  https://example.org/api/briefing \n")
                                 << QStringLiteral("https://example.org/api/briefing");
        // Shown as typed, never read as markup.
        QTest::newRow("markup") << QStringLiteral("https://x.org/?a=<b>1</b>&c=\"d\"&amp;")
                                << QStringLiteral("https://x.org/?a=<b>1</b>&c=\"d\"&amp;");
        // Read as markup, this would become an image in the document, and its text would be
        // missing from the plain text compared in footer().
        QTest::newRow("an image tag") << QStringLiteral("<img src=\"file:///etc/passwd\">")
                                      << QStringLiteral("<img src=\"file:///etc/passwd\">");
    }

    void footer()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, named);
        // The description is plain text, still unescaped; escaping belongs to footerHtml.
        QCOMPARE(endpointDescription(endpoint), named);
        QTextDocument rendered;
        // Rendering and reading back proves the text is escaped exactly once. Unescaped,
        // "<b>1</b>" would come out as "1"; escaped twice, it would come out as
        // "&lt;b&gt;1&lt;/b&gt;".
        rendered.setHtml(footerHtml(endpoint));
        QCOMPARE(rendered.toPlainText(),
                 QStringLiteral("The token is stored in your system keyring and sent as the "
                                "X-Api-Key header to ") +
                     named +
                     QStringLiteral(". Set the matching secret server-side with firebase "
                                    "functions:secrets:set BRIEFING_TOKEN."));
        QVERIFY(!footerHtml(endpoint).contains(QStringLiteral("<img")));
        // Looked for in the HTML itself, since toPlainText() drops the code tags.
        QVERIFY(footerHtml(endpoint).contains(
            QStringLiteral("<code>firebase functions:secrets:set BRIEFING_TOKEN</code>")));
    }

    void loginItemHint_data()
    {
        QTest::addColumn<LoginItemStatus>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("hint"); // empty: none
        const QString off = QStringLiteral("Turned off in your desktop's startup applications "
                                           "settings");
        const QString gone = QStringLiteral("Can't find Pinnet where the login entry points "
                                            "\u2014 turn this off and on again");
        const QString failed = QStringLiteral("Could not write the login entry");
        using S = LoginItemStatus;
        // This status and the next are the ordinary ones, off and on, and need no hint.
        QTest::newRow("not registered") << S::notRegistered << QString() << QString();
        QTest::newRow("enabled") << S::enabled << QString() << QString();
        QTest::newRow("requires approval") << S::requiresApproval << QString() << off;
        QTest::newRow("not found") << S::notFound << QString() << gone;
        // notFound has a hint of its own, so this row shows that the error wins over it.
        QTest::newRow("a failure replaces the status hint") << S::notFound << failed << failed;
        QTest::newRow("a failure shows on its own") << S::notRegistered << failed << failed;
    }

    void loginItemHint()
    {
        QFETCH(LoginItemStatus, status);
        QFETCH(QString, error);
        QFETCH(QString, hint);
        // Qualified because the slot has the same name and would hide the function. An empty error
        // column stands for no error at all.
        const std::optional<QString> given = SettingsTexts::loginItemHint(
            status, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        QCOMPARE(given.value_or(QString()), hint);
        // value_or() alone can't tell a missing hint from an empty one: an optional holding ""
        // would pass the line above and fail here.
        QCOMPARE(given.has_value(), !hint.isEmpty());
    }

    void statusTone_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("saved") << kSaved << Tone::success;
        // A day without events is still a connection that worked.
        QTest::newRow("events") << eventsToday(0) << Tone::success;
        QTest::newRow("failure") << failure(QStringLiteral("Token rejected (401)"))
                                 << Tone::warning;
        QTest::newRow("keyring refused") << tokenNotStored(false) << Tone::warning;
        // The tone is taken from the text: without the leading mark, even good news is a warning.
        // The next two rows narrow that to U+2713 as the very first character.
        QTest::newRow("no mark") << QStringLiteral("Saved") << Tone::warning;
        QTest::newRow("mark later") << QStringLiteral(" \u2713 Saved") << Tone::warning;
        QTest::newRow("another check mark") << QStringLiteral("\u2714 Saved") << Tone::warning;
    }

    void statusTone()
    {
        QFETCH(QString, status);
        QFETCH(Tone, tone);
        QCOMPARE(SettingsTexts::statusTone(status), tone);
    }

    // Small text: 4.5:1 against the window, on the usual light and dark greys.
    void coloursReadOnLightAndDark_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("white") << windowOf(Qt::white, Qt::black);
        QTest::newRow("light grey") << windowOf(QColor(0xef, 0xef, 0xef), Qt::black);
        QTest::newRow("dark grey") << windowOf(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xee));
        QTest::newRow("near black") << windowOf(QColor(0x1e, 0x1e, 0x1e), Qt::white);
    }

    void coloursReadOnLightAndDark()
    {
        QFETCH(QPalette, palette);
        const QColor window = palette.color(QPalette::Window);
        const QColor green = toneColor(Tone::success, palette);
        const QColor orange = toneColor(Tone::warning, palette);
        // No single green could pass all rows. On 0xef grey (luminance about 0.86) a darker colour
        // must stay below about 0.15, while on 0x35 grey (about 0.036) it must reach about 0.34,
        // so the colour has to depend on the palette.
        QVERIFY2(contrast(green, window) >= 4.5, qPrintable(green.name()));
        QVERIFY2(contrast(orange, window) >= 4.5, qPrintable(orange.name()));
        QVERIFY2(contrast(secondaryColor(palette), window) >= 4.5,
                 qPrintable(secondaryColor(palette).name()));
        // Still green and orange.
        QVERIFY(green.green() > green.red() && green.green() > green.blue());
        // Contrast alone would accept black or white. The strict order red, green, blue rules out
        // greys, where all three are equal, and pure red, where green equals blue.
        QVERIFY(orange.red() > orange.green() && orange.green() > orange.blue());
    }
};

// The class with Q_OBJECT stands in this .cpp, so moc's output is included after it, where the
// class is complete.
QTEST_MAIN(TextsTest)
#include "texts_test.moc"
