// pinnet-render-panel LIGHT.png DARK.png [--scale N]
// Renders the drop-down panel with the demo server's briefing at a fixed moment (10:47 local
// time, two minutes after the last fetch), once in a light and once in a dark palette, as the
// panel's own window draws it. --scale renders at that device pixel ratio (a HiDPI screen).

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "demo_state.h"
#include "model/decoding.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/panel_window.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QJsonDocument>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>

using namespace pinnet;
using namespace std::chrono_literals;

namespace {

// The render reads no keyring.
class NoTokens final : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> getToken() override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(QString) override { co_return false; }
    QCoro::Task<bool> deleteToken() override { co_return true; }
};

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

Briefing demoBriefing(const QDateTime &now)
{
    // The demo server as it answers 30 minutes after its start.
    demo::DemoState day(now.addSecs(-30 * 60), 5s);
    const QByteArray json = QJsonDocument(day.briefing(now)).toJson(QJsonDocument::Compact);
    BriefingResult decoded = decodeBriefing(json);
    if (auto *briefing = std::get_if<Briefing>(&decoded)) return *briefing;
    std::fprintf(stderr, "pinnet-render-panel: the demo briefing does not decode\n");
    std::exit(1);
}

bool render(const QPalette &palette, const QString &out, PanelContext &context,
            const MenuBarView::Snapshot &snapshot)
{
    QApplication::setPalette(palette);
    PanelWindow window(context);
    window.open(); // drawn afresh from the (empty) state; the demo replaces it below
    window.view()->apply(snapshot);
    QApplication::processEvents();
    QApplication::processEvents();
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

    const QDateTime now(QDate(2026, 3, 12), QTime(10, 47));
    const Instant nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    const Briefing briefing = demoBriefing(now);

    QTemporaryDir folder;
    Settings settings(folder.filePath(QStringLiteral("pinnet.conf")));
    settings.setValue(Keys::endpointURL, QStringLiteral("http://127.0.0.1:8787/api/briefing"));
    NoTokens tokens;
    PinnetService service(tokens);
    AppState::Options options;
    options.startAtOnce = false;
    AppState state(AppState::Services{settings, tokens, service}, options);
    Ticker ticker([nowSeconds] { return nowSeconds; }, 24h);
    PanelContext context{state, ticker, settings, [](const QUrl &) {},
                         [nowSeconds] { return nowSeconds; }};

    MenuBarView::Snapshot snapshot;
    snapshot.state = LoadState::loaded(briefing);
    snapshot.lastGood = briefing;
    snapshot.lastUpdated = nowSeconds - 130;
    snapshot.dashboardURL = state.dashboardURL();
    snapshot.now = nowSeconds;

    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Window, QColor(0xf6, 0xf6, 0xf6));
    light.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xd0));
    const bool ok = render(light, args.at(0), context, snapshot) &&
                    render(darkPalette(), args.at(1), context, snapshot);
    return ok ? 0 : 1;
}
