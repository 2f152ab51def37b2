#include "helpers/update/Address.h"

#include <gtest/gtest.h>

namespace rb {

namespace {

TEST(AddressTest, OnlyHttpsAndThisMachineAreFetched) {
    for (const char* good : {"https://a.example/x.xml", "https://a.example:8443/x", "http://127.0.0.1:80/x",
                             "http://127.9.9.9/x", "http://localhost/x", "http://[::1]:8080/x", "https://10.0.0.1/"}) {
        EXPECT_TRUE(allowedAddress(std::string(good))) << good;
    }
    for (const char* bad :
         {"", "a.example", "http://a.example/x", "http://localhost.a.example/x", "http://127.0.0.1.a.example/",
          "http://10.0.0.1/", "ftp://127.0.0.1/", "file:///etc/passwd", "https://", "https:///x",
          "https://user:secret@a.example/", "http://127.0.0.1@a.example/", "javascript:1", "https://a b.example/"}) {
        EXPECT_FALSE(allowedAddress(std::string(bad))) << bad;
    }
}

TEST(AddressTest, RedirectsNeverLeaveHttps) {
    const QUrl secure(QStringLiteral("https://a.example/feed/x.xml"));
    const QUrl local(QStringLiteral("http://127.0.0.1:99/x.xml"));
    EXPECT_EQ(allowedRedirect(secure, QUrl(QStringLiteral("../y.deb"))), QUrl(QStringLiteral("https://a.example/y.deb")));
    EXPECT_TRUE(allowedRedirect(secure, QUrl(QStringLiteral("https://b.example/"))));
    EXPECT_FALSE(allowedRedirect(secure, QUrl(QStringLiteral("http://b.example/"))));
    EXPECT_FALSE(allowedRedirect(secure, local)) << "nobody outside names addresses of this machine";
    EXPECT_FALSE(allowedRedirect(secure, QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(allowedRedirect(local, QUrl(QStringLiteral("/y"))));
    EXPECT_TRUE(allowedRedirect(local, secure));
    EXPECT_FALSE(allowedRedirect(local, QUrl(QStringLiteral("http://b.example/"))));
}

} // namespace

} // namespace rb
