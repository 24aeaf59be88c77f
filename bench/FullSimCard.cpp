/*
 * Builds repeatable card contents for the benchmarks. Each text is computed from its index alone,
 * so a caller can work out a page's bytes again without reading the card. Pages go one by one into
 * a card that is created, opened and at last refreshed; the first failing step returns false and
 * its error text is dropped.
 */
#include "FullSimCard.h"

#include "cardsim/SimCard.h"
#include "text/Cp932.h"

#include <array>
#include <optional>

QString fullCardText(int i) {
    static const std::array<QString, 12> phrases{
        QStringLiteral("明日の会議は午後三時から第二会議室で行います。資料を持参してください。"),
        QStringLiteral("至急折り返し電話ください 03-1234-5678"),
        QStringLiteral("&tanaka&出荷の件、本日十七時に完了しました。"),
        QStringLiteral("http://www.example.co.jp/news/ を更新しました"),
        QStringLiteral("ｶｲｷﾞﾉｼﾞｶﾝｶﾞｶﾜﾘﾏｼﾀ ｺﾞｺﾞ4ｼﾞｶﾗﾃﾞｽ"),
        QStringLiteral("<<35.6812,139.7671>> 東京駅丸の内北口で待ち合わせ"),
        QStringLiteral("$1長いお知らせの前半です。続きは次のページで。"),
        QStringLiteral("ABC 123 test message from the night shift"),
        QStringLiteral("ＦＡＸを送りました。ご確認をお願いします。"),
        QStringLiteral("suzuki@example.jp 宛にメールをください"),
        QStringLiteral("雨のため本日の作業は中止です"),
        QStringLiteral("了解"),
    };
    // `i` must not be negative, as it indexes the array. For i = 5 the tail is phrase (35 + 3) %
    // 12 = 2, cut to 7 characters. The two indexes differ by an odd number, so a phrase never
    // follows itself.
    const QString text = phrases[static_cast<size_t>(i % 12)] + QStringLiteral(" No.") + QString::number(i) + u' ' +
                         phrases[static_cast<size_t>((i * 7 + 3) % 12)].left(i % 17 + 2);
    return text;
}

QByteArray fullCardTextBytes(int i) {
    QString text = fullCardText(i);
    QByteArray bytes = cp932::encode(text).bytes;
    // Chops characters, not bytes, and encodes again, so no two-byte character is split.
    while (bytes.size() > cardsim::kTextBytes) {
        text.chop(1);
        bytes = cp932::encode(text).bytes;
    }
    return bytes;
}

bool makeFullSimCard(const QString& folder, const FullCardOptions& options) {
    const std::filesystem::path path(folder.toStdString());
    std::string error;
    if (!cardsim::Card::create(path, &error))
        return false;
    std::optional<cardsim::Card> sim = cardsim::Card::open(path, &error);
    if (!sim)
        return false;
    for (int i = 0; i < options.messages; ++i) {
        cardsim::Page page;
        page.state = options.allUnread ? 0x00 : 0x80;
        page.year = 30;
        page.month = 12;
        page.day = 20;
        // One page a minute from 00:00: i = 410 gives 06:50, and i = 1440 wraps to 00:00 of the
        // same day.
        page.hour = static_cast<std::uint8_t>(i / 60 % 24);
        page.minute = static_cast<std::uint8_t>(i % 60);
        page.callType = static_cast<char>('A' + i % 3);
        page.text = fullCardTextBytes(options.firstText + i).toStdString();
        if (!sim->receive(page, &error))
            return false;
    }
    return sim->refresh();
}
