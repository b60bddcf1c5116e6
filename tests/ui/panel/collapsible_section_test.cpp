// The panel's section frame on the real widgets: the header as one button, the persisted
// flag, the body built only while expanded, badge, summary, tool tip and what a screen
// reader is told.

#include "support/sandbox.h"
#include "ui/panel/collapsible_section.h"
#include "ui/panel/symbol_view.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pinnet;

// Toggles a section by mouse, keyboard, accessibility action and a direct settings change, and
// checks that header, body and stored flag agree each time. Every test gets its own settings file
// in a temporary directory, and section() builds the widget over it with a body factory that
// counts its calls. That count shows when a body was really built, which the mere presence of a
// body could not.
class CollapsibleSectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory, so it is destroyed before the directory that holds its file.
    std::unique_ptr<Settings> m_settings;
    int m_built = 0;

    // Gives the same file for the whole test, which lets a second Settings object read what the
    // first one stored.
    QString path() const { return m_dir->filePath(QStringLiteral("pinnet.conf")); }

    // Takes the settings as a parameter so that a test can pass a second object over the same
    // file. They have to outlive the section returned.
    std::unique_ptr<CollapsibleSection> section(Settings &settings)
    {
        auto s = std::make_unique<CollapsibleSection>(
            settings, Keys::collapsedEvents, QStringLiteral("Next up"), QStringLiteral("calendar"));
        // The label is created with the parent it is handed, which then owns it.
        s->setBodyFactory([this](QWidget *parent) {
            ++m_built;
            return new QLabel(QStringLiteral("body"), parent);
        });
        return s;
    }

private Q_SLOTS:
    // A new directory for each test keeps a collapsed flag stored by one from changing the start
    // of the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(path());
        m_built = 0;
    }

    void clickTogglesPersistsAndBuildsBodyOnlyWhileExpanded()
    {
        auto s = section(*m_settings);
        s->setSummary(QStringLiteral("3 left"));
        s->show();
        QVERIFY(!s->isCollapsed()); // a fresh installation shows every section
        QVERIFY(s->body());
        QCOMPARE(m_built, 1);
        QCOMPARE(s->header()->toolTip(), QStringLiteral("Collapse Next up"));
        QCOMPARE(s->header()->summaryText(), QString()); // no summary while expanded

        // Anywhere in the row, also the empty middle, hits the one button.
        QTest::mouseClick(s->header(), Qt::LeftButton, {}, s->header()->rect().center());
        QVERIFY(s->isCollapsed());
        QCOMPARE(m_settings->value(Keys::collapsedEvents), true);
        QVERIFY(!s->body()); // gone at once; only its picture slides shut
        QCOMPARE(s->header()->toolTip(), QStringLiteral("Expand Next up"));
        QCOMPARE(s->header()->summaryText(), QStringLiteral("3 left"));

        // Replacing the factory while collapsed must only store it. The new one runs at the next
        // expansion.
        s->setBodyFactory([this](QWidget *parent) {
            ++m_built;
            return new QLabel(parent);
        });
        QCOMPARE(m_built, 1); // not called while collapsed

        // The keyboard presses it too.
        s->header()->setFocus();
        QTest::keyClick(s->header(), Qt::Key_Space);
        QVERIFY(!s->isCollapsed());
        QVERIFY(s->body());
        // One build for the first expansion and one for the second, so the old body was not kept
        // and reused.
        QCOMPARE(m_built, 2);
        // The chevron turns gradually after a toggle, so its end position is awaited.
        QTRY_COMPARE(s->header()->chevron()->rotation(), 0.0);
    }

    void collapsedStateSurvivesARestart()
    {
        {
            auto s = section(*m_settings);
            // A new section starts expanded, so one toggle stores the flag as collapsed.
            s->toggle();
        }
        // A new program run: new settings over the same file, a new panel.
        m_built = 0;
        // The first Settings object is still alive, so the stored value must be readable without
        // its destruction.
        Settings again(path());
        auto s = section(again);
        QVERIFY(s->isCollapsed());
        QVERIFY(!s->body());
        // Compared without waiting: a section that starts collapsed shows its chevron turned from
        // the start.
        QCOMPARE(s->header()->chevron()->rotation(), -90.0);
        QCOMPARE(m_built, 0);
    }

    // Only numbers above zero are shown, so 0 and -2 look the same as no badge at all. Large
    // numbers appear in full, without separators or shortening.
    void badge_data()
    {
        QTest::addColumn<std::optional<qint64>>("badge");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << std::optional<qint64>() << QString();
        QTest::newRow("zero") << std::optional<qint64>(0) << QString();
        QTest::newRow("negative") << std::optional<qint64>(-2) << QString();
        QTest::newRow("one") << std::optional<qint64>(1) << QStringLiteral("1");
        QTest::newRow("large") << std::optional<qint64>(1234567) << QStringLiteral("1234567");
    }

    void badge()
    {
        QFETCH(std::optional<qint64>, badge);
        QFETCH(QString, shown);
        auto s = section(*m_settings);
        s->setBadge(badge);
        QCOMPARE(s->header()->badgeText(), shown);
    }

    // The header must stay empty here rather than show some default, as no summary was ever set.
    void collapsedWithoutSummaryShowsNone()
    {
        auto s = section(*m_settings);
        s->setCollapsed(true);
        QCOMPARE(s->header()->summaryText(), QString());
    }

    void screenReaderHearsTitleAndState()
    {
        auto s = section(*m_settings);
        s->show();
        QAccessibleInterface *header = QAccessible::queryAccessibleInterface(s->header());
        QVERIFY(header);
        QCOMPARE(header->role(), QAccessible::Button);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Next up"));
        QVERIFY(header->state().expandable);
        QVERIFY(header->state().expanded);

        QAccessibleActionInterface *actions = header->actionInterface();
        QVERIFY(actions);
        // Presses the header the way assistive software does, without any mouse or key event.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(s->isCollapsed());
        // The state is asked for again through the same interface, so it has to follow the section
        // and not be fixed at the first query.
        QVERIFY(!header->state().expanded);
        QVERIFY(header->state().collapsed);
    }

    void outsideChangeIsFollowed()
    {
        auto s = section(*m_settings);
        // Writes the flag past the section, which must react to the change itself. The checks
        // follow directly, so it has to do so before setValue() returns.
        m_settings->setValue(Keys::collapsedEvents, true); // e.g. the panel of a new window
        QVERIFY(!s->body());
        QCOMPARE(s->header()->toolTip(), QStringLiteral("Expand Next up"));
    }
};

// The header's focus and key handling need the application object that this main() creates.
QTEST_MAIN(CollapsibleSectionTest)
#include "collapsible_section_test.moc"
