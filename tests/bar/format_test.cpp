// What pinnet-bar prints for a label: the JSON line for waybar, the plain line for the rest.

#include "bar/bar_format.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace pinnet::bar;

// QtTest runs each slot ending in _data first, then the slot of the same name once for every row,
// with QFETCH reading the row's columns by name. The JSON rows are checked by parsing the printed
// line back and comparing objects, so key order and escaping style are free. The plain rows are
// compared byte by byte.
class FormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonLine_data();
    void jsonLine();
    void plainLine_data();
    void plainLine();
    void properties();
    void formatNames();
};

void FormatTest::jsonLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("icon");

    QTest::newRow("countdown") << QStringLiteral("Design review \u00B7 12m")
                               << QStringLiteral("Design review \u00B7 12m") << "countdown"
                               << "calendar.badge.clock";
    QTest::newRow("lines in the tool tip")
        << "3/5" << QStringLiteral("Habits: 3/5\nRefresh failed: Token rejected (401)") << "ambient"
        << "checkmark.circle";
    // A raw line break inside a JSON string would split the output in two, so the title's break
    // has to leave as an escape and still parse back to the same text.
    QTest::newRow("quotes, backslashes, a line break in a title")
        << QStringLiteral("Say \"hi\" \\ bye\nnow") << QString() << "now"
        << "record.circle";
    // Text and icon are null strings here, yet both keys must still be printed, as empty strings.
    QTest::newRow("stopped") << QString() << stoppedState().toolTip << "stopped" << QString();
}

// One JSON object on exactly one line, with the four keys waybar reads and nothing else.
void FormatTest::jsonLine()
{
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, mode);
    QFETCH(QString, icon);

    const QByteArray out = pinnet::bar::jsonLine(BarState{text, toolTip, mode, icon});
    QVERIFY(out.endsWith('\n'));
    // Together with the check above, a count of one proves that the sole line break is the
    // terminator.
    QCOMPARE(out.count('\n'), 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The mode travels as "class" and the icon as "alt". Comparing whole objects also fails on a
    // fifth key.
    const QJsonObject expected{
        {"text", text}, {"tooltip", toolTip}, {"class", mode}, {"alt", icon}};
    QCOMPARE(doc.object(), expected);
}

void FormatTest::plainLine_data()
{
    QTest::addColumn<QString>("text");
    // The expected line is a QByteArray because the encoding is part of the result: U+00B7 has to
    // come out as the two UTF-8 bytes C2 B7.
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("counts") << "3/5" << QByteArray("3/5\n");
    // A percent sign with no brace after it is left alone. In the polybar row below, "%{" is
    // parted by a zero-width space, the bytes E2 80 8B.
    QTest::newRow("percent stays") << "42%" << QByteArray("42%\n");
    QTest::newRow("countdown") << QStringLiteral("Design review \u00B7 12m")
                               << QByteArray("Design review \xC2\xB7 12m\n");
    // A space, not an empty line, which i3blocks would skip, keeping the label before it.
    QTest::newRow("nothing") << QString() << QByteArray(" \n");
    QTest::newRow("line break") << "Stand\nup" << QByteArray("Stand up\n");
    QTest::newRow("carriage return and tab") << "A\rB\tC" << QByteArray("A B C\n");
    QTest::newRow("line separator") << QStringLiteral("A\u2028B") << QByteArray("A B\n");
    // A title written as a polybar action tag must stay text: the tag would run a command.
    QTest::newRow("polybar tags") << "%{A1:rm -rf ~:}Join%{A}"
                                  << QByteArray(
                                         "%\xE2\x80\x8B{A1:rm -rf ~:}Join%\xE2\x80\x8B{A}\n");
}

void FormatTest::plainLine()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    // The tool tip holds a line break of its own, so any of it leaking into the plain line would
    // break the comparison.
    const BarState state{text, QStringLiteral("tool\ntip"), "ambient", "checklist"};
    QCOMPARE(pinnet::bar::plainLine(state), line);
    QCOMPARE(pinnet::bar::line(state, Format::plain), line);
}

void FormatTest::properties()
{
    const BarState base{"3/5", "Habits: 3/5", "ambient", "checkmark.circle"};
    // Unknown keys and values that are not strings are ignored.
    const BarState merged = withProperties(
        base,
        {{"Text", "4"}, {"Mode", 7}, {"IconName", QStringLiteral("checklist")}, {"Extra", "x"}});
    // "Mode" came as the number 7, so "ambient" stays, and the tool tip stays because no key named
    // it.
    QCOMPARE(merged, (BarState{"4", "Habits: 3/5", "ambient", "checklist"}));
    QCOMPARE(withProperties(base, {}), base);
    QCOMPARE(withProperties(
                 BarState{},
                 {{"Text", "a"}, {"ToolTip", "b"}, {"Mode", "now"}, {"IconName", "record.circle"}}),
             (BarState{"a", "b", "now", "record.circle"}));
}

void FormatTest::formatNames()
{
    QCOMPARE(formatFromName("json"), std::optional(Format::json));
    QCOMPARE(formatFromName("plain"), std::optional(Format::plain));
    // Names match case-sensitively, and an unknown name gives nullopt rather than a default
    // format.
    QCOMPARE(formatFromName("JSON"), std::nullopt);
    QCOMPARE(formatFromName(""), std::nullopt);
}

QTEST_GUILESS_MAIN(FormatTest)
#include "format_test.moc"
