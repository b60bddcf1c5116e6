// Which texts from the server may reach the desktop's URL opener.

#include "model/links.h"

#include <QTest>

using namespace pinnet;

class LinksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void webLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("https") << "https://meet.example/abc-defg?pwd=1"
                               << "https://meet.example/abc-defg?pwd=1";
        // QUrl lower-cases the scheme and host but leaves the path alone, so the expected text is
        // the normalised form, not the input.
        QTest::newRow("http, upper-case scheme") << "HTTP://Meet.Example/x"
                                                 << "http://meet.example/x";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("custom scheme") << "zoommtg://zoom.us/join?confno=1"
                                       << "";
        QTest::newRow("no scheme") << "meet.example/abc"
                                   << "";
        // The third slash already starts the path, which leaves the host empty.
        QTest::newRow("no host") << "https:///abc"
                                 << "";
        // QUrl's tolerant parsing would encode the space as %20 and accept the text, so this row
        // holds only with stricter handling.
        QTest::newRow("space inside") << "https://meet.example/a b"
                                      << "";
        QTest::newRow("surrounding space") << " https://meet.example/ "
                                           << "";
    }

    void webLink()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Qualified because the slot of the same name hides the function here.
        const std::optional<QUrl> url = pinnet::webLink(text);
        // An empty expectation means no URL may come back; otherwise the result is also compared
        // as text.
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url) QCOMPARE(url->toString(), expected);
    }
};

QTEST_GUILESS_MAIN(LinksTest)
#include "links_test.moc"
