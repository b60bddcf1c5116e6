// pinnet-render-panel LIGHT.png DARK.png [--scale N]
// Renders the drop-down panel with the demo server's briefing at a fixed moment (10:47 local
// time, two minutes after the last fetch), as the panel's own window draws it: in a light
// palette as it opens, and in a dark one with the spending figures revealed and a capture in
// flight. --scale renders at that device pixel ratio (a HiDPI screen).

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "demo_state.h"
#include "held_server.h"
#include "model/decoding.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "ui/panel/capture_field.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/panel_window.h"
#include "ui/panel/spending_section.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QJsonDocument>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>

using namespace pinnet;
using namespace std::chrono_literals;

namespace {

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2a, 0x2a, 0x2c), text(0xec, 0xec, 0xec), base(0x1e, 0x1e, 0x20);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x38));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8e));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, QColor(0x45, 0x45, 0x48));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x27));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

QByteArray demoBriefing(const QDateTime &now)
{
    // The demo server as it answers 30 minutes after its start.
    demo::DemoState day(now.addSecs(-30 * 60), 5s);
    return QJsonDocument(day.briefing(now)).toJson(QJsonDocument::Compact);
}

enum class Moment { opened, busy };

bool render(const QPalette &palette, const QString &out, PanelContext &context, Moment moment)
{
    QApplication::setPalette(palette);
    PanelWindow window(context);
    window.open();
    if (moment == Moment::busy) {
        for (SpendingSection *spending : window.findChildren<SpendingSection *>())
            spending->reveal();
        CaptureField *capture = window.view()->captureField();
        capture->setText(QStringLiteral("Ask Sam for the design review notes"));
        capture->send(); // held open by the server: in flight while we look
    }
    // Let the window follow its content's new height (a posted layout request) and the
    // capture's request go out.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage picture = window.grab().toImage();
    if (!picture.save(out)) {
        std::fprintf(stderr, "pinnet-render-panel: cannot write %s\n", qPrintable(out));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(out), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const qsizetype scaleAt = args.indexOf(QStringLiteral("--scale"));
    if (scaleAt >= 0 && scaleAt + 1 < args.size()) {
        qputenv("QT_SCALE_FACTOR", args.at(scaleAt + 1).toLocal8Bit());
        args.remove(scaleAt, 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: pinnet-render-panel LIGHT.png DARK.png [--scale N]\n");
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QApplication::setFont(font);
    // The pictures read the same on every machine (the sandbox has no locale of its own).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QDateTime now(QDate(2026, 3, 12), QTime(10, 47));
    const Instant nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    QTemporaryDir folder;
    Settings settings(folder.filePath(QStringLiteral("pinnet.conf")));
    HeldServer server;
    server.briefing = demoBriefing(now);
    settings.setValue(Keys::endpointURL, server.endpoint(QStringLiteral("api/briefing")));
    FixedToken tokens;
    PinnetService service(tokens);
    AppState::Options options;
    options.startAtOnce = false;
    options.clock = [nowSeconds] { return nowSeconds - 130; }; // fetched two minutes ago
    AppState state(AppState::Services{settings, tokens, service}, options);
    Ticker ticker([nowSeconds] { return nowSeconds; }, 24h);
    PanelContext context{state, ticker, settings, [](const QUrl &) {},
                         [nowSeconds] { return nowSeconds; }};

    // The state fetches the demo day from the local server, as the program would.
    {
        QEventLoop loop;
        QObject::connect(&state, &AppState::stateChanged, &loop, [&] {
            if (state.state().kind() == LoadState::Kind::loaded ||
                state.state().kind() == LoadState::Kind::failed)
                loop.quit();
        });
        detail::startDetached(state.refresh());
        if (!state.lastGood()) loop.exec();
        if (!state.lastGood()) {
            std::fprintf(stderr, "pinnet-render-panel: the demo briefing did not load: %s\n",
                         qPrintable(state.state().message()));
            return 1;
        }
    }

    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Window, QColor(0xf6, 0xf6, 0xf6));
    light.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xd0));
    const bool ok = render(light, args.at(0), context, Moment::opened) &&
                    render(darkPalette(), args.at(1), context, Moment::busy);
    return ok ? 0 : 1;
}
