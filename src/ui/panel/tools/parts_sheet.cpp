// pinnet-panel-parts-sheet OUT.png [--scale N]
// pinnet-panel-parts-sheet --show   (the two columns as windows, e.g. for a11y-tree)
// The panel's working parts in every state worth looking at, on a light and on a dark
// palette side by side: habit and chore rows (one busy), the focus row, the spending section
// hidden, revealed and re-pulling, and the capture field empty, typing, sending and saved.
// Busy states are real: the actions go to a server in this process that never answers them.

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "held_server.h"
#include "model/formatters.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "ui/panel/capture_field.h"
#include "ui/panel/chores_body.h"
#include "ui/panel/collapsible_section.h"
#include "ui/panel/focus_row.h"
#include "ui/panel/habits_body.h"
#include "ui/panel/panel_context.h"
#include "ui/panel/panel_style.h"
#include "ui/panel/spending_section.h"
#include "ui/panel/tone_label.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPainter>
#include <QStyleFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>

using namespace pinnet;

namespace {

// Both clocks of a World return this fixed time. A reveal therefore has age 0 for good, and the
// figures stay up however long the windows are open.
constexpr Instant kNow = 1'714'550'000.0;

// Sample data picked to bring out different row states: done and open habits, a title too long for
// a narrow column, a chore without a number, a bucket without a colour.
Briefing demoBriefing()
{
    Briefing b;
    b.habits.items = {
        {QStringLiteral("h-water"), QStringLiteral("Drink water"), false, 3, 8, 12},
        {QStringLiteral("h-read"), QStringLiteral("Read 20 pages"), true, 1, 1, 5},
        {QStringLiteral("h-stretch"), QStringLiteral("Stretch"), false, 0, 1, 0},
        {QStringLiteral("h-walk"), QStringLiteral("Walk 30 minutes around the park before dinner"),
         false, 0, 1, 2},
    };
    b.habits.done = 1;
    b.habits.total = 4;
    // The count is larger than the three chores listed below, so the badge and the list differ.
    b.chores.count = 4;
    b.chores.top = {
        {QStringLiteral("c-bins"), QStringLiteral("Take out the bins"), QStringLiteral("Kitchen"),
         2},
        {QStringLiteral("c-plants"), QStringLiteral("Water the plants"), QStringLiteral("Living"),
         0},
        {QStringLiteral("c-kettle"), QStringLiteral("Descale the kettle"),
         QStringLiteral("Kitchen"), std::nullopt},
    };
    b.focus.productiveShare = 0.62;
    Spending s;
    s.mtd = 885.42;
    s.sameDayLastMonth = 801.40;
    // (885.42 - 801.40) / 801.40 is about 0.105. Being above zero, it counts as running ahead in
    // comparisonLine().
    s.deltaFraction = 0.105;
    // The four amounts add up to the total of 885.42. The last colour has five digits instead of
    // six, so that row gets no marker.
    s.top = {
        {QStringLiteral("groceries"), QStringLiteral("Groceries"), QStringLiteral("🛒"),
         QStringLiteral("#33AA77"), 412.35},
        {QStringLiteral("dining"), QStringLiteral("Eating out"), QStringLiteral("🍜"),
         QStringLiteral("#E4572E"), 268.10},
        {QStringLiteral("transport"), QStringLiteral("Transport"), QStringLiteral("🚆"),
         QStringLiteral("#3F88C5"), 143.00},
        {QStringLiteral("gifts"), QStringLiteral("Gifts (no colour)"), QStringLiteral("🎁"),
         QStringLiteral("#C0FFE"), 61.97},
    };
    s.asOf = QStringLiteral("yesterday, 23:00");
    s.stale = true;
    b.spending = s;
    return b;
}

QPalette palette(bool dark)
{
    QPalette p;
    const QColor window = dark ? QColor(0x24, 0x24, 0x24) : QColor(0xf6, 0xf6, 0xf6);
    const QColor text = dark ? QColor(0xee, 0xee, 0xee) : QColor(0x1f, 0x1f, 0x1f);
    const QColor base = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff);
    // All three groups get the same colours, so the picture does not depend on which window is
    // active, and disabled controls are not greyed by the palette.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        QColor placeholder = text;
        placeholder.setAlphaF(0.5f);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    return p;
}

// Spins the event loop until `done` holds or `ms` pass.
bool settle(const std::function<bool()> &done, int ms = 3000)
{
    // The condition is asked before each round, so one that already holds costs no waiting. One
    // that is always false turns this into a plain wait of `ms` with events running, which main()
    // uses before it takes the picture.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more round handles what the last one queued; the condition is then asked afresh, so the
    // result describes the state after it.
    QCoreApplication::processEvents();
    return done();
}

// One state of the app: its own settings, client and pending set.
struct World
{
    World(const QString &configDir, const QString &endpoint)
        : settings(configDir + QStringLiteral("/pinnet.conf")),
          service(tokens,
                  PinnetService::Options{{}, std::chrono::seconds(600), std::chrono::seconds(600)}),
          state(AppState::Services{settings, tokens, service}, options()),
          ticker([] { return kNow; }, std::chrono::hours(1)), context{state, ticker, settings,
                                                                      [](const QUrl &) {},
                                                                      [] { return kNow; }}
    {
        settings.setValue(Keys::endpointURL, endpoint);
    }

    static AppState::Options options()
    {
        AppState::Options o;
        o.startAtOnce = false;
        return o;
    }

    // The order of these members matters. They are constructed from top to bottom, and service,
    // state and context are given references to members above them; destruction runs the other way
    // round.
    FixedToken tokens;
    Settings settings;
    PinnetService service;
    AppState state;
    Ticker ticker;
    PanelContext context;
};

// Stacks widgets in one column from top to bottom. It owns nothing: the layout and the widgets
// belong to the column, so a Sheet may go out of scope while the column lives on.
class Sheet
{
public:
    explicit Sheet(QWidget *column) : m_column(column), m_layout(new QVBoxLayout(column))
    {
        m_layout->setContentsMargins(12, 10, 12, 12);
        m_layout->setSpacing(6);
    }

    void caption(const QString &text)
    {
        auto *label = new ToneLabel(text, Tone::tertiary, m_column);
        label->setFont(PanelStyle::verySmall(label->font()));
        label->setContentsMargins(0, 6, 0, 0);
        m_layout->addWidget(label);
    }
    // Returns the widget with its own type, so a caller can create it, place it and go on to set
    // it up in one expression.
    template <typename W> W *add(W *widget)
    {
        m_layout->addWidget(widget);
        return widget;
    }

private:
    QWidget *m_column;
    QVBoxLayout *m_layout;
};

// Each part is bound to the world whose state it should show: `idle` has nothing in flight, `hold`
// has actions that stay open, and `quick` gets its answers at once. The worlds and the briefing
// must outlive the returned column, whose widgets keep using them.
QWidget *buildColumn(bool dark, World &idle, World &hold, World &quick, const Briefing &briefing)
{
    auto *column = new QWidget;
    // Set on the column and not on the application, since a light and a dark column exist side by
    // side; the children inherit it.
    column->setPalette(palette(dark));
    column->setAutoFillBackground(true);
    column->setFixedWidth(320);
    Sheet sheet(column);

    auto *habits = sheet.add(new CollapsibleSection(hold.settings, Keys::collapsedHabits,
                                                    QStringLiteral("Habits"),
                                                    QStringLiteral("flame"), column));
    // A section may call its factory after this function has returned. Capturing by reference
    // works because `hold` and `briefing` refer to objects in main(); a local such as `sheet` must
    // not be used in here.
    habits->setBodyFactory([&](QWidget *parent) {
        auto *body = new HabitsBody(hold.context, parent);
        body->setBriefing(briefing);
        return body;
    });
    auto *chores = sheet.add(new CollapsibleSection(idle.settings, Keys::collapsedChores,
                                                    QStringLiteral("Chores due"),
                                                    QStringLiteral("checklist"), column));
    chores->setBadge(briefing.chores.count);
    chores->setBodyFactory([&](QWidget *parent) {
        auto *body = new ChoresBody(idle.context, parent);
        body->setBriefing(briefing);
        return body;
    });
    sheet.add(new FocusRow(idle.context, column))->setBriefing(briefing);

    sheet.caption(QStringLiteral("spending: hidden"));
    // Nothing calls reveal() on this one, so it stays at its button.
    sheet.add(new SpendingSection(idle.context, column))->setSpending(*briefing.spending);
    sheet.caption(QStringLiteral("revealed"));
    auto *revealed = sheet.add(new SpendingSection(idle.context, column));
    revealed->setSpending(*briefing.spending);
    sheet.caption(QStringLiteral("revealed, re-pulling (no comparison, not stale)"));
    // main() has already started a re-pull on `hold`, so the figures find "spending" in the
    // pending set when they are built and begin with the spinner.
    auto *pulling = sheet.add(new SpendingSection(hold.context, column));
    // Works on a copy, as the other sections and the second column still need the full block.
    Spending fresh = *briefing.spending;
    fresh.deltaFraction.reset();
    fresh.stale = false;
    fresh.top = fresh.top.mid(0, 2);
    pulling->setSpending(fresh);

    // In spite of its name this waits an hour, so a capture field that pauses on it keeps its
    // passing state for the picture. It captures nothing, which matters because the coroutine can
    // outlive the lambda object.
    const auto noPause = [](std::chrono::milliseconds) -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::hours(1));
    };
    sheet.caption(QStringLiteral("capture: empty, typing, sending, saved"));
    sheet.add(new CaptureField(idle.context, noPause, column));
    sheet.add(new CaptureField(idle.context, noPause, column))
        ->setText(QStringLiteral("Ask Sam about the design review notes\nand book the room"));
    auto *sending = sheet.add(new CaptureField(hold.context, noPause, column));
    sending->setText(QStringLiteral("Call the plumber about the boiler"));
    auto *saved = sheet.add(new CaptureField(quick.context, noPause, column));
    saved->setText(QStringLiteral("Buy stamps"));

    column->adjustSize();
    column->show();
    revealed->reveal();
    pulling->reveal();
    // The server leaves the request from `hold` open, so this field stays busy. The next one goes
    // to an address under /quick, which is answered at once.
    sending->send();
    saved->send();
    return column;
}

} // namespace

int main(int argc, char **argv)
{
    const bool onScreen = argc == 2 && qstrcmp(argv[1], "--show") == 0;
    // Must come before the QApplication, which picks its platform plugin when it is constructed.
    if (!onScreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Amounts as most readers of the picture write them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QStringList args = QApplication::arguments().mid(1);
    qreal scale = 1.0;
    // For "OUT.png --scale 2" the option is found at index 1, the scale becomes 2, and removing
    // both words leaves just the file name.
    if (const int at = int(args.indexOf(QStringLiteral("--scale")));
        at >= 0 && at + 1 < args.size()) {
        scale = args.at(at + 1).toDouble();
        args.remove(at, 2);
    }
    // In the on-screen mode the one argument left is "--show" itself, so both modes pass this
    // check.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pinnet-panel-parts-sheet OUT.png [--scale N] | --show\n");
        return 2;
    }

    // The folder and the server are declared before the worlds and so outlive them. The folder is
    // deleted with this object, which leaves no settings behind.
    QTemporaryDir config;
    HeldServer server;
    // One set of states per column: a pending key is shared by everything of one state.
    std::vector<std::unique_ptr<World>> worlds;
    // The name serves as the server path and, with the running number, as a folder of its own:
    // idle0, hold1, quick2, then idle3 and so on. The returned reference stays valid when the
    // vector grows, because only the pointers move.
    const auto world = [&](const QString &name) -> World & {
        const QString dir = config.filePath(name + QString::number(worlds.size()));
        worlds.push_back(std::make_unique<World>(dir, server.endpoint(name)));
        return *worlds.back();
    };
    const Briefing briefing = demoBriefing();

    QList<QWidget *> columns;
    for (const bool dark : {false, true}) {
        // The check below finds the worlds by position, so each column must create them in this
        // order.
        World &idle = world(QStringLiteral("idle"));
        World &hold = world(QStringLiteral("hold"));
        World &quick = world(QStringLiteral("quick"));
        // Busy states: a habit being logged and a spending re-pull, both held by the server.
        // Their tasks run on without anyone holding them.
        detail::startDetached(hold.state.perform(
            PinnetAction::habitToggle(QStringLiteral("h-water")), QStringLiteral("habit:h-water")));
        detail::startDetached(hold.state.refreshSpending());
        columns.append(buildColumn(dark, idle, hold, quick, briefing));
    }
    const bool ready = settle([&] {
        // Goes through the worlds in steps of three, one step per column: i is 0 and 3, with
        // `hold` at i + 1 and `quick` at i + 2.
        for (std::size_t i = 0; i < worlds.size(); i += 3) {
            if (worlds[i + 1]->state.pending().size() != 3)
                return false;                                            // habit, spending, capture
            if (!worlds[i + 2]->state.pending().isEmpty()) return false; // the saved capture
        }
        return true;
    });
    // Only a warning: the sheet is still made, with whatever states were reached.
    if (!ready) std::fprintf(stderr, "warning: not every busy state came about\n");
    for (QWidget *column : columns) {
        column->adjustSize();
        // Keeps a focus frame or a text cursor out of the picture.
        if (QWidget *focus = column->focusWidget()) focus->clearFocus();
    }
    settle([] { return false; }, 200); // layouts and queued shows
    QWidget *light = columns[0];
    QWidget *dark = columns[1];
    if (onScreen) {
        light->setWindowTitle(QStringLiteral("Pinnet parts (light)"));
        dark->setWindowTitle(QStringLiteral("Pinnet parts (dark)"));
        dark->move(light->width() + 20, 0);
        return QApplication::exec();
    }

    // The columns stand side by side; below the shorter one the image stays transparent.
    const QSize size(light->width() + dark->width(), qMax(light->height(), dark->height()));
    QImage sheet(size * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting goes on in unscaled units. Two columns of 320 at scale 2 make
    // an image 1280 pixels wide, and the dark one is still placed at x = 320.
    sheet.setDevicePixelRatio(scale);
    sheet.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so it has finished with the image before that
        // is saved.
        QPainter painter(&sheet);
        light->render(&painter, QPoint(0, 0));
        dark->render(&painter, QPoint(light->width(), 0));
    }
    if (!sheet.save(args.first())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    std::printf("%s (%dx%d)\n", qPrintable(args.first()), sheet.width(), sheet.height());
    // The widgets hold references into the worlds, so they must go first; the worlds are destroyed
    // when main() returns.
    delete light;
    delete dark;
    return 0;
}
