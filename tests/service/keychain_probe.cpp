// Runs the three token-store calls once and prints what they gave, for tests that need a
// process of its own (a different session bus, say). Never prints the token itself.

#include "service/keychain_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto &keychain = pinnet::KeychainService::shared();
    const bool found = QCoro::waitFor(keychain.getToken()).has_value();
    const bool saved = QCoro::waitFor(keychain.setToken(QStringLiteral("probe-token")));
    const bool deleted = QCoro::waitFor(keychain.deleteToken());
    std::printf("get=%s set=%s delete=%s\n", found ? "some" : "none", saved ? "true" : "false",
                deleted ? "true" : "false");
    return 0;
}
