/*
 * Checks the HTTP client against a server run by the test itself, so the answers, delays and
 * certificates are known. The tests queue an answer or a silence before httpGet is expected to
 * reach the server, then look at the response and, where it matters, at the requests the server
 * recorded. A failed transfer leaves transportOk false, while an HTTP error status still counts as
 * a completed one.
 */
#include "platform/net/HttpClient.h"
#include "support/HttpTestServer.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

using namespace kl;

TEST(Http, GetReturnsStatusTypeAndBody)
{
    test::HttpTestServer server;
    server.answer(200, "{\"status\":\"OK\"}");
    server.answer(500, "oops");
    // The query value decodes to Н, a space and an ampersand (%D0%9D, %20, %26); the escaped
    // ampersand must not split the query.
    const net::HttpResponse ok = net::httpGet(server.url(QStringLiteral("/a/b?x=%D0%9D%20%26")));
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, QByteArray("{\"status\":\"OK\"}"));
    EXPECT_TRUE(ok.contentType.startsWith("application/json"));
    const net::HttpResponse failed = net::httpGet(server.url());
    EXPECT_TRUE(failed.transportOk);
    EXPECT_EQ(failed.status, 500);
    EXPECT_FALSE(failed.ok());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].path(), QByteArray("/a/b"));
    EXPECT_EQ(requests[0].query(QStringLiteral("x")), QStringLiteral("Н &"));
}

TEST(Http, RefusesWhatIsNotPlainWebTraffic)
{
    test::HttpTestServer server;
    struct {
        QString url;
    } cases[] = {{QStringLiteral("file:///etc/passwd")}, {QStringLiteral("ftp://127.0.0.1/x")},
                 {QStringLiteral("gopher://127.0.0.1/")}, {QStringLiteral("not a url")}, {QString()}};
    for (const auto& c : cases) {
        const net::HttpResponse r = net::httpGet(c.url);
        EXPECT_FALSE(r.transportOk) << c.url.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
    // a redirect is not followed
    test::HttpTestServer::Answer moved;
    moved.status = 302;
    // The line break in the value starts a further header line, which gives the answer its
    // Location.
    moved.contentType = "text/plain\r\nLocation: file:///etc/passwd";
    server.answer(moved);
    const net::HttpResponse r = net::httpGet(server.url());
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(Http, TimeoutsAndBodyCap)
{
    test::HttpTestServer server;
    server.answerSilently();
    net::HttpOptions quick;
    // No answer is coming, so the client's own limit of 700 ms has to end the call.
    quick.totalTimeoutMs = 700;
    const net::HttpResponse silent = net::httpGet(server.url(), quick);
    EXPECT_FALSE(silent.transportOk);
    // Ended by its own time limit, not by the server.
    EXPECT_EQ(silent.error, QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));

    server.answer(200, QByteArray(5000, 'x'));
    net::HttpOptions capped;
    // The body has 5000 bytes against a cap of 1000: the request fails and hands out no part of
    // it, so a cut body cannot pass for a whole one.
    capped.maxBodyBytes = 1000;
    const net::HttpResponse big = net::httpGet(server.url(), capped);
    EXPECT_FALSE(big.transportOk);
    EXPECT_TRUE(big.body.isEmpty());
}

TEST(Http, CertificatesAreVerified)
{
    test::HttpTestServer server(true);
    // One answer is enough for both calls, since a refused handshake sends no request.
    server.answer(200, "secure");
    // the test authority is unknown to the system store: refused
    const net::HttpResponse unknown = net::httpGet(server.url());
    EXPECT_FALSE(unknown.transportOk);
    net::HttpOptions trusted;
    trusted.caFile = test::HttpTestServer::caFile();
    const net::HttpResponse ok = net::httpGet(server.url(), trusted);
    EXPECT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok.body, QByteArray("secure"));
}
