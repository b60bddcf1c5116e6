// Renders the settings window headless in a light and a dark palette, for the README and
// for looking at it while working on it (scripts/screens):
//
//   pinnet-settings-screens OUTPUT_DIR [--scale N]
//
// writes OUTPUT_DIR/settings-light.png and settings-dark.png. The window is the real one,
// over a token store in memory and a made-up login item; nothing of the user's is read.

#include "app/app_state.h"
#include "app/settings.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "settings/login_item_service.h"
#include "settings/settings_window.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace pinnet;

namespace {

// Token store held in one field, so a render touches no keyring. None of its coroutines suspends,
// so a caller awaiting them carries on without needing an event loop.
class ScreenTokens final : public TokenStore
{
public:
    std::optional<QString> token;
    // Makes setToken fail and leave the stored token as it was. Reading and deleting still work,
    // so only a save shows the refusal.
    bool refuse = false;

    QCoro::Task<std::optional<QString>> getToken() override
    {
        const std::optional<QString> copy = token;
        co_return copy;
    }
    QCoro::Task<bool> setToken(QString value) override
    {
        if (refuse) co_return false;
        token = value.trimmed();
        co_return true;
    }
    QCoro::Task<bool> deleteToken() override
    {
        token.reset();
        co_return true;
    }
};

// Reports the status it was built with for its whole life. Registering and unregistering answer
// success but leave that status alone, so the picture depends on the scene and not on the machine.
class ScreenLoginItem final : public LoginItemService
{
public:
    explicit ScreenLoginItem(LoginItemStatus status) : m_status(status) {}
    LoginItemStatus status() const override { return m_status; }

protected:
    LoginItemResult registerItem() override { return LoginItemResult::success(); }
    LoginItemResult unregisterItem() override { return LoginItemResult::success(); }

private:
    LoginItemStatus m_status;
};

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x32, 0x32, 0x32), text(0xe8, 0xe8, 0xe8), base(0x24, 0x24, 0x24),
        button(0x3a, 0x3a, 0x3a), disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5a));
    p.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Dark, QColor(0x1c, 0x1c, 0x1c));
    p.setColor(QPalette::Shadow, QColor(0x12, 0x12, 0x12));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xd9));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    // Setting a colour without naming a group fills all groups, so the disabled shade has to come
    // last. Text, for instance, is first 0xe8 grey everywhere and then 0x80 grey for disabled
    // widgets.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Blocks until the task has finished while still serving events. The lambda captures nothing and
// takes its state as parameters, because a coroutine's captures would not live in its frame. The
// references stay valid since this function returns only after the task is done.
void wait(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto run = [](QCoro::Task<> inner, bool &finished, QEventLoop &l) -> QCoro::Task<> {
        co_await inner;
        finished = true;
        l.quit();
    };
    auto runner = run(std::move(task), done, loop);
    // A task that never suspends has already finished here, and its quit() came before the loop
    // ran and has no effect. Entering exec() then would wait forever.
    if (!done) loop.exec();
}

struct Scene
{
    const char *file;
    QPalette palette;
    LoginItemStatus loginItem;
    bool keyringRefuses;
};

bool render(const Scene &scene, const QString &folder)
{
    // Set before the window is built, so that its widgets take their colours from this scene from
    // the start.
    QApplication::setPalette(scene.palette);
    QTemporaryDir config;
    Settings settings(config.filePath(QStringLiteral("pinnet.conf")));
    settings.setValue(Keys::endpointURL,
                      QStringLiteral("https://briefing.example.org/api/briefing"));
    // The locals are declared in order of dependence: the window comes last and so is destroyed
    // first, as the form needs its services to outlive it.
    ScreenTokens tokens;
    tokens.token = QStringLiteral("not-a-real-token-0123456789");
    tokens.refuse = scene.keyringRefuses;
    PinnetService service(tokens);
    AppState::Options quiet;
    quiet.startAtOnce = false; // no polling, no request
    AppState state({settings, tokens, service}, quiet);
    ScreenLoginItem loginItem(scene.loginItem);

    SettingsWindow window({state, settings, tokens, service, loginItem, {}});
    window.present();
    // Lets the shown form settle before saving. saveToken works on the field's text, and a blank
    // field would remove the token instead of storing it.
    QApplication::processEvents();
    wait(window.view().saveToken()); // the status line, green or orange
    // The new status line can change the height the window needs. Handling the layout requests
    // lets the window refit itself before it is grabbed.
    QApplication::processEvents();
    window.adjustSize();
    QApplication::processEvents();

    const QString path = QDir(folder).filePath(QString::fromLatin1(scene.file));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "pinnet-settings-screens: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // --scale N: render for a HiDPI screen (crisper images in the README).
    for (int i = 1; i + 1 < argc; ++i) {
        // Has to happen before QApplication is constructed, which is when Qt reads the variable. A
        // final --scale without a value is ignored.
        if (qstrcmp(argv[i], "--scale") == 0) qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The folder must be the first argument: "--scale 2 out" ends here with the usage text and
    // exit code 2.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: pinnet-settings-screens OUTPUT_DIR [--scale N]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    const QPalette light = QApplication::style()->standardPalette();
    const Scene scenes[] = {
        {"settings-light.png", light, LoginItemStatus::enabled, false},
        {"settings-dark.png", darkPalette(), LoginItemStatus::requiresApproval, true},
    };
    for (const Scene &scene : scenes) {
        if (!render(scene, folder)) return 1;
    }
    return 0;
}
