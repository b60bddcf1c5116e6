// The yardstick scripts/measure holds Pinnet against: the least a Qt 6 tray program can be,
// a tray icon, a 30-second timer and a network manager, nothing else.

#include <QApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::gray);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("bare tray"));
    tray.show();

    QNetworkAccessManager network;
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(std::chrono::seconds(30));
    return app.exec();
}
