#pragma once

#include <QString>

#include <optional>

// A webhook whose address is its secret (chat webhooks that carry their token in the path): the rule's
// URL holds "{secret}" where the secret goes, the rules file keeps that form, and the secret itself
// stays in the keyring under the rule's name. The secret is put in only for the request, as one
// percent-encoded segment, and is masked in whatever the program writes or shows about the request.
namespace urlsecret {

inline const QString kPlaceholder = QStringLiteral("{secret}");
// What stands for the secret in the log, failed/, the test's answer and the editor.
inline const QString kMask = QStringLiteral("***");

bool uses(const QString& url);

// Why the placeholder cannot be filled where it stands (it goes only in the path or the query);
// empty when it can, or when the URL has none.
QString problemOf(const QString& url);

// The URL with a harmless stand-in for the secret: for the checks of the address's form.
QString forChecking(const QString& url);

// The URL to send: each placeholder replaced by the secret, percent-encoded, so that whatever the
// secret holds ("/", "?", "#", "%", blanks) it stays one segment and cannot change the address.
QString fill(const QString& url, const QString& secret);

// `text` (a reply, an error that quotes the address) with the secret, as it is and as it was put
// into the URL, replaced by kMask.
QString masked(QString text, const QString& secret);

// A pasted address of a chat webhook that carries its secret in the path: the address with the
// placeholder where the secret stood, and the secret. Two forms are known:
//   https://HOST/api[/vN]/webhooks/ID/SECRET[/...]   (Discord-style)
//   https://HOST/services/T.../B.../SECRET            (Slack-style)
// Nothing when the address is of neither form or already has its placeholder.
enum class Form { None, Webhooks, Services };
struct Split {
    QString url;
    QString secret;
    Form form = Form::None;
};
std::optional<Split> split(const QString& url);

// Which of the two forms an address is, with its secret in it or "{secret}" in its place.
Form formOf(const QString& url);

} // namespace urlsecret
