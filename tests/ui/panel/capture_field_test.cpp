// The capture field on the real widget over a real AppState and a scripted server, with the
// 1.5 s confirmation held open by the test: what is sent, what stays in the field, which
// indicator shows when, and that the field keeps (and never takes) the keyboard focus.

#include "app/detached.h"
#include "parts_fixture.h"
#include "ui/panel/capture_field.h"
#include "ui/panel/icon_button.h"
#include "ui/panel/spinner.h"
#include "ui/panel/symbol_view.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace pinnet;
using test::ManualSleeper;
using test::PartsFixture;

// Drives a capture field by keys, clicks and setText(), then compares its indicator and text with
// the requests the server recorded. Each test starts from a new fixture, sleeper and field.
// Closing f->posts or f->gets holds back the server's answers so that the in-flight state can be
// checked, and pauses->release() ends a confirmation. States that must hold as soon as a key is
// pressed are compared directly, while outcomes that need the server's answer are awaited with the
// QTRY_ macros.
class CaptureFieldTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PartsFixture> f;
    // The confirmation waits on this instead of a clock, so it lasts until a test calls release().
    std::unique_ptr<ManualSleeper> pauses;
    std::unique_ptr<CaptureField> field;

    // Filters the recorded actions by type, so a habit toggle is not counted. An attempt that the
    // server refused is counted like one it accepted.
    QStringList sentTexts() const
    {
        QStringList out;
        for (const QJsonObject &a : f->actions()) {
            if (a.value("type") == QStringLiteral("capture")) out << a.value("text").toString();
        }
        return out;
    }

    // Goes through key events, so a read-only edit ignores it, which the test of a held send
    // relies on.
    void type(const QString &text) { QTest::keyClicks(field->edit(), text); }
    void pressReturn(Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(field->edit(), Qt::Key_Return, modifiers);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PartsFixture>();
        pauses = std::make_unique<ManualSleeper>();
        // The field works with the fixture's context and this sleeper, so both have to exist
        // first.
        field = std::make_unique<CaptureField>(f->context, pauses->sleeper());
        // A fixed width makes line wrapping comparable between tests.
        field->resize(320, field->sizeHint().height());
        // Without a shown window, isVisible() would be false for every child, whatever the
        // indicator.
        field->show();
    }

    // Takes things down in the reverse order of init(), so the field is gone before the sleeper
    // and context it was built with.
    void cleanup()
    {
        field.reset();
        pauses.reset();
        f.reset();
    }

    // The rows fix an order of precedence: pending wins over justSaved, and justSaved over the
    // text. With "x" and both flags set the result is progress; with justSaved alone it is saved.
    // The text decides only when both flags are false.
    void indicator_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("justSaved");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CaptureIndicator>("shown");
        QTest::newRow("empty") << false << false << "" << CaptureIndicator::none;
        QTest::newRow("typing") << false << false << "milk" << CaptureIndicator::send;
        // The indicator looks at the raw text, while sending looks at the trimmed text, so blanks
        // show the send button but send nothing.
        QTest::newRow("blanks count as text") << false << false << "  " << CaptureIndicator::send;
        QTest::newRow("sending") << true << false << "milk" << CaptureIndicator::progress;
        QTest::newRow("saved") << false << true << "" << CaptureIndicator::saved;
        QTest::newRow("typing while saved") << false << true << "x" << CaptureIndicator::saved;
        QTest::newRow("sending while saved") << true << true << "x" << CaptureIndicator::progress;
    }

    void indicator()
    {
        QFETCH(bool, pending);
        QFETCH(bool, justSaved);
        QFETCH(QString, text);
        QFETCH(CaptureIndicator, shown);
        QCOMPARE(captureIndicator(pending, justSaved, text), shown);
    }

    void sendsTrimmedThenConfirms()
    {
        // Blanks at both ends tell the two texts apart: the server must get the trimmed one, while
        // the field holds this exact string until the send succeeds.
        const QString typed = QStringLiteral("   Call the plumber \n");
        field->setText(typed);
        QCOMPARE(field->indicator(), CaptureIndicator::send);
        QVERIFY(field->sendButton()->isVisible());
        QCOMPARE(field->sendButton()->toolTip(), QStringLiteral("Send to Inbox"));

        // Must be closed before Return, or the answer could arrive before the checks of the
        // sending state.
        f->posts.close();
        pressReturn();
        // On its way: read-only, a spinner instead of the button, the text still there.
        QVERIFY(f->state.pending().contains(QStringLiteral("capture")));
        // Compared without waiting, as the key press itself has to switch the field to progress.
        QCOMPARE(field->indicator(), CaptureIndicator::progress);
        QVERIFY(field->spinner()->isVisible());
        QVERIFY(!field->sendButton()->isVisible());
        QVERIFY(field->edit()->isReadOnly());
        type(QStringLiteral("more"));
        QCOMPARE(field->text(), typed);
        pressReturn(); // a second Return while sending sends nothing more
        f->posts.open();

        QTRY_COMPARE(field->indicator(), CaptureIndicator::saved);
        // A single entry shows both that the text was trimmed and that the second Return was
        // dropped rather than queued.
        QCOMPARE(sentTexts(), QStringList{QStringLiteral("Call the plumber")});
        QCOMPARE(field->text(), QString());
        QVERIFY(field->check()->isVisible());
        QVERIFY(!field->edit()->isReadOnly());
        // The sleeper notes each requested duration, so one entry means one confirmation was
        // started.
        QCOMPARE(pauses->asked, (QList{CaptureField::kConfirmation}));
        QCOMPARE(CaptureField::kConfirmation, std::chrono::milliseconds(1500));

        pauses->release(0);
        QTRY_COMPARE(field->indicator(), CaptureIndicator::none);
    }

    // Tries all three ways to send: the Return key, the button and a direct call of send().
    void blanksSendNothing()
    {
        field->setText(QStringLiteral("  \n\t "));
        QCOMPARE(field->indicator(), CaptureIndicator::send);
        pressReturn();
        field->sendButton()->click();
        field->send();
        // Gives queued events a turn, so that work started late could still show up before its
        // absence is checked.
        QTest::qWait(0);
        QVERIFY(f->server.requests().isEmpty());
        QCOMPARE(field->text(), QStringLiteral("  \n\t "));
        QCOMPARE(field->indicator(), CaptureIndicator::send);
    }

    void failureKeepsTheTextAsTyped()
    {
        f->failActions = true;
        const QString typed = QStringLiteral("  Call the plumber ");
        field->setText(typed);
        field->sendButton()->click();
        // Waits for the pending key to go, because the indicator is send both before the attempt
        // and after its failure and so could not mark the end.
        QTRY_VERIFY(f->state.pending().isEmpty());
        // The request did go out, so the text was kept because of the refusal and not because
        // nothing was sent.
        QCOMPARE(sentTexts(), QStringList{QStringLiteral("Call the plumber")});
        QCOMPARE(field->text(), typed);
        QCOMPARE(field->indicator(), CaptureIndicator::send);
        QVERIFY(!field->edit()->isReadOnly());
        QCOMPARE(pauses->waiting(), 0); // no confirmation
        QCOMPARE(f->state.actionError(), std::optional<QString>(QStringLiteral("Nope")));

        // The same capture again, once the server takes it.
        f->failActions = false;
        pressReturn();
        QTRY_COMPARE(field->indicator(), CaptureIndicator::saved);
        // The refused attempt and the repeated one.
        QCOMPARE(sentTexts().size(), 2);
    }

    void typingDuringTheConfirmation()
    {
        field->setText(QStringLiteral("first"));
        pressReturn();
        QTRY_COMPARE(field->indicator(), CaptureIndicator::saved);
        // The edit is writable again as soon as the save is confirmed, so the next thought need
        // not wait for the check to go.
        type(QStringLiteral("second"));
        QCOMPARE(field->text(), QStringLiteral("second"));
        QCOMPARE(field->indicator(), CaptureIndicator::saved); // the check stays its time
        pauses->release(0);
        // With the confirmation over, the text decides again, and "second" gives send rather than
        // none.
        QTRY_COMPARE(field->indicator(), CaptureIndicator::send);
        QCOMPARE(field->text(), QStringLiteral("second"));
    }

    void confirmationsEndOnTheirOwn()
    {
        field->setText(QStringLiteral("one"));
        pressReturn();
        // Waits for the sleeper rather than the indicator, since the count also tells the first
        // confirmation from the second.
        QTRY_COMPARE(pauses->waiting(), 1);
        field->setText(QStringLiteral("two"));
        pressReturn();
        // Two open waits prove that the second confirmation began while the first was still
        // running.
        QTRY_COMPARE(pauses->waiting(), 2);
        QVERIFY(field->justSaved());
        // The first one's time is up: the check goes, though the second started later.
        pauses->release(0);
        QTRY_VERIFY(!field->justSaved());
        // The second wait has moved up to index 0. Its end finds the flag already cleared and must
        // leave it so.
        pauses->release(0);
        QTest::qWait(0);
        QVERIFY(!field->justSaved());
        QCOMPARE(sentTexts(), (QStringList{"one", "two"}));
    }

    void sendsWhileOtherWorkIsInFlight()
    {
        // A poll held at the server, and a habit's action held too.
        f->gets.close();
        // Holds every action, so the capture sent further down stays in flight together with the
        // habit's.
        f->posts.close();
        // Started without waiting for a result, as neither call can finish while its gate is
        // closed.
        detail::startDetached(f->state.refresh());
        detail::startDetached(
            f->state.perform(PinnetAction::habitToggle(QStringLiteral("h1")), "habit:h1"));
        // The poll and the habit action have both reached the server, so the field is now tested
        // with real work under way.
        QTRY_COMPARE(f->server.requests().size(), 2);
        QCOMPARE(field->indicator(), CaptureIndicator::none);
        QVERIFY(!field->edit()->isReadOnly()); // other keys do not block the field

        type(QStringLiteral("milk"));
        pressReturn();
        // Requests are recorded on arrival, so the capture is seen here although its answer is
        // still held back.
        QTRY_COMPARE(sentTexts(), QStringList{QStringLiteral("milk")});
        QCOMPARE(field->indicator(), CaptureIndicator::progress);
        f->posts.open();
        f->gets.open();
        QTRY_COMPARE(field->indicator(), CaptureIndicator::saved);
        // Both the habit's key and the capture's have to be cleared, not just the one the field
        // watches.
        QTRY_VERIFY(f->state.pending().isEmpty());
    }

    void shiftReturnBreaksTheLine()
    {
        type(QStringLiteral("Shopping:"));
        pressReturn(Qt::ShiftModifier);
        type(QStringLiteral("milk"));
        QCOMPARE(field->text(), QStringLiteral("Shopping:\nmilk"));
        QVERIFY(f->server.requests().isEmpty());
        // The keypad's Enter has its own key code and arrives with a modifier set, yet it must
        // send and not break the line as Shift does. The inner line break survives the trimming.
        QTest::keyClick(field->edit(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(sentTexts(), QStringList{QStringLiteral("Shopping:\nmilk")});
    }

    void growsToFourLinesThenScrolls()
    {
        CaptureEdit *edit = field->edit();
        // The height of an empty field is the baseline for growing and for shrinking back at the
        // end.
        const int one = edit->height();
        QCOMPARE(edit->visibleLines(), 1);
        field->setText(QStringLiteral("a\nb"));
        QTRY_VERIFY(edit->height() > one);
        QCOMPARE(edit->visibleLines(), 2);
        // Long text wraps rather than scrolling sideways.
        field->setText(QStringLiteral("word ").repeated(30).trimmed());
        // 30 words of 5 characters, less the last blank, make 149 characters, too wide for two
        // lines at 320 pixels. The exact count depends on the font, hence the lower bound.
        QTRY_VERIFY(edit->visibleLines() >= 3);
        QCOMPARE(edit->horizontalScrollBar()->maximum(), 0);
        field->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
        QTRY_COMPARE(edit->visibleLines(), CaptureEdit::kMaxLines);
        const int four = edit->height();
        // Ten lines must take the same height as seven, since both are over the limit; the rest is
        // reached by scrolling.
        field->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
        QTest::qWait(0);
        QCOMPARE(edit->height(), four);
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        field->setText(QString());
        QTRY_COMPARE(edit->height(), one);
    }

    void keepsButNeverTakesTheFocus()
    {
        // A separate window is needed because focus can only be seen to stay or move when there is
        // a second widget that can hold it.
        QWidget window;
        auto *before = new QWidget(&window);
        before->setFocusPolicy(Qt::StrongFocus);
        before->setGeometry(0, 0, 10, 10);
        // Owned by the window, which is destroyed at the end of this test and so before cleanup()
        // drops the context and sleeper.
        auto *local = new CaptureField(f->context, pauses->sleeper(), &window);
        local->setGeometry(0, 20, 320, 30);
        CaptureEdit *edit = local->edit();
        window.show();
        // A widget reports focus only while its window is the active one.
        QApplication::setActiveWindow(&window);
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());

        // Typed into after a click, sent with Return: the focus stays in the field.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("note"));
        f->posts.close();
        QTest::keyClick(edit, Qt::Key_Return);
        // Read-only rather than disabled matters here: Qt takes the focus away from a widget that
        // gets disabled.
        QVERIFY(edit->isReadOnly());
        QVERIFY(edit->hasFocus());
        f->posts.open();
        QTRY_COMPARE(local->indicator(), CaptureIndicator::saved);
        QVERIFY(edit->hasFocus());

        // The send button sends without taking the focus from the field.
        QTest::keyClicks(edit, QStringLiteral("other"));
        // Ends the confirmation of "note". Until then the check is shown in place of the send
        // button, which is clicked next.
        pauses->release(0);
        QTRY_COMPARE(local->indicator(), CaptureIndicator::send);
        QTest::mouseClick(local->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(sentTexts(), (QStringList{"note", "other"}));
        QVERIFY(edit->hasFocus());
    }

    void screenReaderSeesAnEditableText()
    {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field->edit());
        QCOMPARE(a->role(), QAccessible::EditableText);
        // The accessible name and the placeholder are checked separately, as the placeholder is no
        // longer visible once there is text.
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Capture a thought\u2026"));
        QCOMPARE(field->edit()->placeholderText(), QStringLiteral("Capture a thought\u2026"));
        field->setText(QStringLiteral("x"));
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(field->sendButton());
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Send to Inbox"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CaptureFieldTest)
#include "capture_field_test.moc"
