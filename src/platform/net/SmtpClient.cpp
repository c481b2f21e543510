/*
 * Sends a plain-text mail through one relay. SmtpClient::send() first checks the server settings
 * and addresses, then builds the URL, the recipient list and the complete message, and hands them
 * to curl, which pulls the text through readPayload() while it talks to the server. Failures go
 * through one local helper that stores the reason for lastError() and logs it. Each send() uses a
 * fresh curl handle but overwrites the same error text, so threads that send at once need an
 * object each.
 */
#include "platform/net/SmtpClient.h"

#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcSmtp, "kl.net.smtp")

namespace kl::net {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header value on one line: CR and LF would start a header of their own.
QByteArray headerValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool ascii = true;
    // One character outside printable ASCII, a tab included, turns the whole value into a base64
    // encoded word: "Grüße" becomes =?utf-8?B?R3LDvMOfZQ==?=.
    for (const QChar c : v)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return v.toLatin1();
    return "=?utf-8?B?" + v.toUtf8().toBase64() + "?=";
}

// An address that can go between "<" and ">" and into a header as it stands.
bool plainAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    // Only printable ASCII passes, so toLatin1() in send() loses nothing and headerValue() returns
    // the address unchanged. A comma is refused because it separates recipients in the To header.
    for (const QChar c : address)
        if (c.unicode() <= 32 || c.unicode() > 126 || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char(','))
            return false;
    return true;
}

// Every line break becomes CR LF, and the text ends with one.
QByteArray crlfLines(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR LF pair is one break, so the LF after a CR is skipped: "a\r\nb\rc" gives three
        // lines, not four.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

struct Payload {
    QByteArray data;
    qsizetype pos = 0;
};

// Hands out the message in pieces, with pos marking how far curl has read: given room for 16384
// bytes, a message of 40000 leaves as 16384, 16384 and 7232. A return of 0 means the end.
size_t readPayload(char* buffer, size_t size, size_t count, void* user)
{
    auto* p = static_cast<Payload*>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(p->data.size() - p->pos);
    const size_t n = std::min(room, left);
    memcpy(buffer, p->data.constData() + p->pos, n);
    p->pos += static_cast<qsizetype>(n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

QByteArray composeMessage(const MailMessage& message)
{
    QByteArray to;
    for (const QString& r : message.to)
        to += (to.isEmpty() ? "" : ", ") + headerValue(r);
    // Line breaks and semicolons are taken out so that the charset cannot start another header or
    // parameter.
    QByteArray charset = message.charset;
    charset.replace('\r', "").replace('\n', "").replace(';', "");
    QByteArray out;
    out += "Date: " + message.date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: " + headerValue(message.from) + "\r\n";
    out += "To: " + to + "\r\n";
    out += "Subject: " + headerValue(message.subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=" + charset + "\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    out += crlfLines(message.body);
    return out;
}

SmtpClient::SmtpClient(SmtpOptions options) : options_(std::move(options)) {}

bool SmtpClient::send(const MailMessage& message)
{
    lastError_.clear();
    const QString where = options_.host + QLatin1Char(':') + QString::number(options_.port);
    auto fail = [&](const QString& why) {
        lastError_ = why;
        qCWarning(lcSmtp).noquote() << "Mail to" << where << "not sent:" << why;
        return false;
    };
    if (options_.host.isEmpty() || options_.port <= 0 || options_.port > 65535)
        return fail(QStringLiteral("no mail server set"));
    if (!plainAddress(message.from))
        return fail(QStringLiteral("invalid sender address"));
    if (message.to.isEmpty())
        return fail(QStringLiteral("no recipient"));
    for (const QString& r : message.to)
        if (!plainAddress(r))
            return fail(QStringLiteral("invalid recipient address"));

    globalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("cannot start the mail client"));
    CURL* c = curl.get();

    // A host name may be an IPv6 literal, which a URL writes in brackets.
    QString host = options_.host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Brackets and colons stay unencoded, so the IPv6 literal 2001:db8::25 with port 587 becomes
    // [2001:db8::25]:587. Other special characters are percent-encoded; a slash in the host cannot
    // end the host part early.
    const QByteArray url = (options_.implicitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
        + QUrl::toPercentEncoding(host, "[]:") + ':' + QByteArray::number(options_.port);
    const QByteArray from = '<' + message.from.toLatin1() + '>';
    std::unique_ptr<curl_slist, SlistDeleter> rcpt;
    for (const QString& r : message.to) {
        const QByteArray addr = '<' + r.toLatin1() + '>';
        // Returns the head of the list, which stays the same pointer once there are entries. So
        // rcpt must let go of it before reset(), which would otherwise free the very list it is
        // given. On null, rcpt still owns the earlier entries and frees them.
        curl_slist* l = curl_slist_append(rcpt.get(), addr.constData());
        if (!l)
            return fail(QStringLiteral("out of memory"));
        (void)rcpt.release();
        rcpt.reset(l);
    }
    Payload payload{composeMessage(message)};
    const QByteArray user = options_.user.toUtf8();
    const QByteArray password = options_.password.toUtf8();
    const QByteArray caFile = options_.caFile.toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // When TLS cannot be set up the transfer fails instead of going on in plain text, so neither
    // the login nor the mail leaves unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readPayload);
    curl_easy_setopt(c, CURLOPT_READDATA, &payload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(payload.data.size()));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // curl writes a more exact reason into the buffer when it has one; otherwise the first
        // byte is still zero and the general text for the code is used.
        const QString detail = errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer)
                                              : QString::fromLatin1(curl_easy_strerror(rc));
        QString safe = detail;
        // The text goes to the log and to lastError(), so the password is masked in it. An empty
        // password is left out because replacing an empty pattern would insert the stars around
        // every character.
        if (!options_.password.isEmpty())
            safe.replace(options_.password, QStringLiteral("***"));
        return fail(safe);
    }
    qCInfo(lcSmtp).noquote() << "Mail to" << where << "accepted";
    return true;
}

} // namespace kl::net
