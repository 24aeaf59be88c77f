#include "viewer/LinkActivation.h"
#include "LinkDoubles.h"
#include "QtPrinting.h"
#include "viewer/LinkCheck.h"
#include "viewer/MapReference.h"
#include "viewer/TextMetrics.h"

#include <gtest/gtest.h>

namespace {

// Every character 100 twips wide, one line 300 twips high.
struct FixedMetrics final : TextMetrics {
    double textWidth(QStringView text) const override { return 100.0 * static_cast<double>(text.size()); }
    double textHeight(QStringView) const override { return 300; }
};

struct Rig {
    RecordingLauncher urls;
    RecordingAutomation maps;
    qint16 webMap = 1;
    std::vector<QString> notices;
    LinkActivation links{urls, maps, webMap, [this](const QString& t) { notices.push_back(t); }};
    FixedMetrics metrics;

    void press(const MessageLink& link, double x, double y, const QString& shown = QString()) {
        links.OnMessagePaneMouseDown(link, metrics, shown, x, y);
    }
};

MessageLink web(const QString& text, qint16 x = 1000, qint16 y = 600) {
    return {text, MessageLink::LinkWeb, x, y};
}

TEST(LinkActivation, APressActsOnlyStrictlyInsideTheLink) {
    // The link "http://a.jp/" is 12 characters: 1200 twips wide from x 1000, 300 high from y 600.
    const struct {
        double x, y;
        bool acts;
    } cases[] = {
        {1000, 700, false}, {1001, 700, true},  {2199, 700, true},   {2200, 700, false},
        {1500, 600, false}, {1500, 601, true},  {1500, 899, true},   {1500, 900, false},
        {999, 599, false},  {5000, 700, false}, {1500, 2000, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.press(web(QStringLiteral("http://a.jp/")), c.x, c.y);
        EXPECT_EQ(r.urls.opened.size(), c.acts ? 1u : 0u) << c.x << "," << c.y;
    }
    // No link: nothing is clickable, wherever the press.
    Rig r;
    r.press(MessageLink{}, 0.5, 0.5);
    r.press(MessageLink{}, 1, 1);
    EXPECT_TRUE(r.urls.opened.empty());
    EXPECT_TRUE(r.maps.log.calls.empty());
}

TEST(LinkActivation, HostileLinksStartNothing) {
    const QString hostile[] = {
        QStringLiteral("http://x\"_--some-flag"),
        QStringLiteral("http://x\" --some-flag"),
        QStringLiteral("http://a&calc"),
        QStringLiteral("http://example.com&calc.exe"),
        QStringLiteral("http://a|calc"),
        QStringLiteral("http://a;rm"),
        QStringLiteral("http://a%20b"),
        QStringLiteral("http://-flag"),
        QStringLiteral("http://user:secret@example.com/"),
        QStringLiteral("http://user@example.com/"),
        QStringLiteral("http://"),
        QStringLiteral("http:///path"),
        QStringLiteral("http://javascript:alert(1)"),
        QStringLiteral("http://file:///etc/passwd"),
        QStringLiteral("http://example.com:/"),
        QStringLiteral("http://example.com:0/"),
        QStringLiteral("http://example.com:65536/"),
        QStringLiteral("http://example.com:80x/"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("ftp://example.com/"),
        QStringLiteral("HTTP://example.com/"),
        QStringLiteral("-http://example.com/"),
        // numeric hosts a browser would read as an address the text does not show
        QStringLiteral("http://0x7f.1/"),
        QStringLiteral("http://127.1/"),
        QStringLiteral("http://2130706433/"),
        QStringLiteral("http://010.0.0.1/"),
        QStringLiteral("http://256.0.0.1/"),
        QStringLiteral("http://1.2.3.4.5/"),
        QStringLiteral("http://example.0x10/"),
        QStringLiteral("http://[::1/"),
        QStringLiteral("http://[example.com]/"),
        // look-alikes: full-width ASCII, scripts mixed in one label, forms the ASCII name changes
        QStringLiteral("http://ｅｘａｍｐｌｅ.com/"),
        QStringLiteral("http://example．com/"),
        QStringLiteral("http://example。jp/"),
        QStringLiteral("http://\u0430pple.com/"),        // Cyrillic а before Latin
        QStringLiteral("http://paypal\u65e5\u672c.jp/"), // Latin and Han in one label
        QStringLiteral("http://xn--pple-43d.com/"),      // the same mixed label in its ASCII form
        QStringLiteral("http://ﾃｽﾄ.jp/"),                // half-width katakana, which becomes テスト
        QStringLiteral("http://\u3000example.com/"),
    };
    for (const QString& link : hostile) {
        Rig r;
        r.links.OpenLink(web(link));
        EXPECT_TRUE(r.urls.opened.empty()) << link.toStdString();
        EXPECT_EQ(r.notices, std::vector<QString>{LinkActivation::kCannotOpen}) << link.toStdString();
    }
    const QString hostileMail[] = {
        QStringLiteral(" a@b@example.com"),
        QStringLiteral(" user@example.com?subject=hi"),
        QStringLiteral(" user@example.com?cc=boss@example.com"),
        QStringLiteral(" user@example.com&body=x"),
        QStringLiteral(" -oProxyCommand=calc@example.com"),
        // refused for its leading "-" alone, which a mailer could take for an option
        QStringLiteral(" -user@example.com"),
        QStringLiteral(" \"user\"@example.com"),
        QStringLiteral(" us er@example.com"),
        QStringLiteral("  user@example.com"),
        QStringLiteral(" user@example.com;calc"),
        QStringLiteral(" user@example.com|calc"),
        QStringLiteral(" user%41@example.com"),
        QStringLiteral(" user@localhost"),
        QStringLiteral(" user@-example.com"),
        QStringLiteral(" user@example..com"),
        QStringLiteral(" .user@example.com"),
        QStringLiteral(" user@ｅｘａｍｐｌｅ.com"),
        QStringLiteral(" ｕｓｅｒ@example.com"),
        QStringLiteral(" user\x07@example.com"),
        QStringLiteral(" mailto:user@example.com"),
        QStringLiteral(" @example.com"),
    };
    for (const QString& link : hostileMail) {
        Rig r;
        r.links.OpenLink({link, MessageLink::LinkMail, 0, 0});
        EXPECT_TRUE(r.urls.opened.empty()) << link.toStdString();
        EXPECT_EQ(r.notices.size(), 1u) << link.toStdString();
    }
}

TEST(LinkActivation, ValidLinksStartOneHandlerWithTheUrlAsOneArgument) {
    using H = UrlLauncher::Handler;
    const struct {
        MessageLink link;
        H handler;
        QString url;
    } cases[] = {
        {web(QStringLiteral("http://www.example.co.jp/")), H::WebBrowser,
         QStringLiteral("http://www.example.co.jp/")},
        {web(QStringLiteral("http://example.com/a?x=1&y=2#top")), H::WebBrowser,
         QStringLiteral("http://example.com/a?x=1&y=2#top")},
        {web(QStringLiteral("https://example.com/")), H::WebBrowser, QStringLiteral("https://example.com/")},
        // unreserved characters written as escapes are the same URL
        {web(QStringLiteral("http://example.com:8080/%7Euser/")), H::WebBrowser,
         QStringLiteral("http://example.com:8080/~user/")},
        {web(QStringLiteral("http://192.168.0.1/")), H::WebBrowser, QStringLiteral("http://192.168.0.1/")},
        {web(QStringLiteral("http://[2001:db8::1]:8080/")), H::WebBrowser,
         QStringLiteral("http://[2001:db8::1]:8080/")},
        {web(QStringLiteral("http://Example.COM")), H::WebBrowser, QStringLiteral("http://example.com")},
        // the path as written: nothing resolved, decoded or added; what a URL cannot carry escaped
        {web(QStringLiteral("http://example.com/a/../b/%2F/c?q=%e3%81%82")), H::WebBrowser,
         QStringLiteral("http://example.com/a/../b/%2F/c?q=%E3%81%82")},
        {web(QStringLiteral("http://example.com/'q'`id`\\x{a|b}^\"<>[]")), H::WebBrowser,
         QStringLiteral("http://example.com/'q'%60id%60%5Cx%7Ba%7Cb%7D%5E%22%3C%3E%5B%5D")},
        {web(QStringLiteral("http://example.com/%zz#a#b")), H::WebBrowser,
         QStringLiteral("http://example.com/%25zz#a%23b")},
        // Japanese text straight after the URL ends it; a Japanese host opens in its ASCII form
        {web(QStringLiteral("http://example.jp/です")), H::WebBrowser, QStringLiteral("http://example.jp/")},
        {web(QStringLiteral("http://example.jp/news?id=3のお知らせ")), H::WebBrowser,
         QStringLiteral("http://example.jp/news?id=3")},
        {web(QStringLiteral("http://example.jp:8080です")), H::WebBrowser,
         QStringLiteral("http://example.jp:8080")},
        {web(QStringLiteral("http://example.com/a\tb")), H::WebBrowser,
         QStringLiteral("http://example.com/a")},
        {web(QStringLiteral("http://日本語.jp/")), H::WebBrowser,
         QStringLiteral("http://xn--wgv71a119e.jp/")},
        {web(QStringLiteral("http://日本語.jp\u3000次へ")), H::WebBrowser,
         QStringLiteral("http://xn--wgv71a119e.jp")},
        {web(QStringLiteral("http://例え.テスト/パス")), H::WebBrowser,
         QStringLiteral("http://xn--r8jz45g.xn--zckzah/")},
        {web(QStringLiteral("http://xn--wgv71a119e.jp/")), H::WebBrowser,
         QStringLiteral("http://xn--wgv71a119e.jp/")},
        {{QStringLiteral(" yamada@example.co.jp"), MessageLink::LinkMail, 0, 0},
         H::Mailer,
         QStringLiteral("mailto:yamada@example.co.jp")},
        {{QStringLiteral(" taro.yamada+pager@mail-1.example.jp"), MessageLink::LinkMail, 0, 0},
         H::Mailer,
         QStringLiteral("mailto:taro.yamada+pager@mail-1.example.jp")},
    };
    for (const auto& c : cases) {
        Rig r;
        r.links.OpenLink(c.link);
        ASSERT_EQ(r.urls.opened.size(), 1u) << c.link.Text.toStdString();
        EXPECT_EQ(r.urls.opened[0].handler, c.handler);
        EXPECT_EQ(r.urls.opened[0].url, c.url);
        EXPECT_TRUE(r.notices.empty());
    }
    // A handler that cannot be started: nothing runs, the program goes on and says so.
    Rig r;
    r.urls.starts = false;
    r.links.OpenLink(web(QStringLiteral("http://example.com/")));
    EXPECT_EQ(r.notices, std::vector<QString>{LinkActivation::kNoProgram});
}

const QString kShown = QStringLiteral("本社 <<128264000,503112000>>");
const QString kReference = QStringLiteral("<<128264000,503112000>>");

std::vector<std::string> sequence(int id) {
    const std::string n = std::to_string(id);
    const std::string p1 = "text:' 35/ 37/ 44000'";
    const std::string p2 = "text:' 139/ 45/ 12000'";
    return {n + " set EnableAddedText=bool:true",
            n + " call ShowWindow()",
            n + " set EnableMark=bool:false",
            n + " call MoveTo(" + p2 + ", " + p1 + ")",
            n + " call AddTextEx(" + p2 + ", " + p1 + ", text:'本社 ', i16:1, bool:false, text:'', text:'')",
            n + " call disptext(" + p2 + ", " + p1 + ", text:'本社 ')"};
}

template <typename... Parts> std::vector<std::string> joined(std::vector<std::string> first, Parts... rest) {
    (first.insert(first.end(), rest.begin(), rest.end()), ...);
    return first;
}

TEST(LinkActivation, AMapReferenceDrivesTheMapProgramAndReusesIt) {
    Rig r;
    r.maps.installed = {LinkActivation::kFirstMapClass, LinkActivation::kSecondMapClass};
    r.press({kReference, MessageLink::LinkMap, 100, 0}, 150, 100, kShown);
    EXPECT_EQ(r.maps.log.calls, joined({"create Patls.Map.1"}, sequence(1)));
    EXPECT_TRUE(r.links.MapConnectionOpen());

    // The second click probes the running program and uses it again.
    r.maps.log.calls.clear();
    r.links.ShowOnMap(kReference, kShown);
    EXPECT_EQ(r.maps.log.calls, joined({"1 set EnableMark=bool:false"}, sequence(1)));

    // Its user closed it: the probe fails and a new one is made.
    r.maps.made[0]->gone = true;
    r.maps.log.calls.clear();
    r.links.ShowOnMap(kReference, kShown);
    EXPECT_EQ(r.maps.log.calls, joined({"1 set EnableMark=bool:false", "create Patls.Map.1"}, sequence(2)));

    // At the end of the run its window is asked to close, and the object is let go.
    r.maps.log.calls.clear();
    r.links.CloseMapConnection();
    EXPECT_EQ(r.maps.log.calls, (std::vector<std::string>{"2 get hwndMain", "close 4244"}));
    EXPECT_FALSE(r.links.MapConnectionOpen());
    EXPECT_EQ(r.links.MapConnection, nullptr);
    EXPECT_TRUE(r.urls.opened.empty());
}

TEST(LinkActivation, TheSecondMapClassStandsInAndWithoutEitherTheWebMapOpens) {
    Rig r;
    r.maps.installed = {LinkActivation::kSecondMapClass};
    r.links.ShowOnMap(kReference, kShown);
    EXPECT_EQ(r.maps.log.calls, joined({"create Patls.Map.1", "create Rdw.Map.2"}, sequence(1)));

    Rig none;
    none.links.ShowOnMap(kReference, kShown);
    EXPECT_EQ(none.maps.log.calls, (std::vector<std::string>{"create Patls.Map.1", "create Rdw.Map.2"}));
    EXPECT_FALSE(none.links.MapConnectionOpen());
    ASSERT_EQ(none.urls.opened.size(), 1u);
    EXPECT_EQ(none.urls.opened[0].handler, UrlLauncher::Handler::WebBrowser);
    EXPECT_EQ(
        none.urls.opened[0].url,
        QStringLiteral(
            "https://www.openstreetmap.org/?mlat=35.632121&mlon=139.750128#map=16/35.632121/139.750128"));
    // The next click tries the map classes again from the start; closing posts nothing.
    none.links.ShowOnMap(kReference, kShown);
    EXPECT_EQ(none.maps.log.calls.size(), 4u);
    none.links.CloseMapConnection();
    EXPECT_EQ(none.maps.log.calls.size(), 4u);

    // "WebMap" off: the designed behaviour, nothing happens and nothing is said.
    Rig off;
    off.webMap = 0;
    off.links.ShowOnMap(kReference, kShown);
    EXPECT_TRUE(off.urls.opened.empty());
    EXPECT_TRUE(off.notices.empty());

    // A reference without a comma starts nothing.
    Rig bad;
    bad.maps.installed = {LinkActivation::kFirstMapClass};
    bad.links.ShowOnMap(QStringLiteral("<<128264000>>"), QStringLiteral("<<128264000>>"));
    EXPECT_TRUE(bad.maps.log.calls.empty());
    EXPECT_TRUE(bad.urls.opened.empty());
    EXPECT_EQ(bad.notices, std::vector<QString>{LinkActivation::kCannotOpen});
}

TEST(MapReference, PositionTextsAndNumbers) {
    const struct {
        qint32 value;
        const char* text;
    } positions[] = {
        {128264000, " 35/ 37/ 44000"},  {503112000, " 139/ 45/ 12000"},  {0, " 0/ 0/ 0"},
        {-128264000, "-35/-37/-44000"}, {-1000, " 0/ 0/-1000"},          {-3600000, "-1/ 0/ 0"},
        {59999, " 0/ 0/ 59999"},        {2147483647, " 596/ 31/ 23647"}, {-2147483647 - 1, "-596/-31/-23648"},
    };
    for (const auto& p : positions)
        EXPECT_EQ(mapreference::MapPositionText(p.value), QString::fromLatin1(p.text)) << p.value;

    const struct {
        const char* link;
        qint32 first, second;
    } splits[] = {
        {"<<128264000,503112000>>", 128264000, 503112000},
        {"<< 12.5,13.5>>", 12, 14}, // halves to the even neighbour
        {"<<-7,+8>>", -7, 8},
        {"<<abc,>>", 0, 0},
        {"<<1,2,3>>", 1, 2},
        {"<<99999999999,1>>", 2147483647, 1},
    };
    for (const auto& s : splits) {
        const auto point = mapreference::SplitMapReference(QString::fromLatin1(s.link));
        ASSERT_TRUE(point) << s.link;
        EXPECT_EQ(point->first, s.first) << s.link;
        EXPECT_EQ(point->second, s.second) << s.link;
    }
    EXPECT_FALSE(mapreference::SplitMapReference(QStringLiteral("<<128264000>>")));
}

TEST(MapReference, TokyoDatumBecomesWgs84) {
    // The corners of Japan and Tokyo: latitude, longitude in degrees on the Tokyo datum.
    const double places[][2] = {
        {35.628889, 139.753333}, {45.5225, 141.9364}, {24.4497, 122.9336},
        {20.4253, 136.0694},     {24.2867, 153.9806},
    };
    for (const auto& p : places) {
        const mapreference::MapPoint point{static_cast<qint32>(std::lround(p[0] * 3600000)),
                                           static_cast<qint32>(std::lround(p[1] * 3600000))};
        const double lat = point.first / 3600000.0;
        const double lon = point.second / 3600000.0;
        const double latW = lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017;
        const double lonW = lon - 0.000046038 * lat - 0.000083043 * lon + 0.010040;
        const mapreference::Degrees d = mapreference::TokyoToWgs84(point);
        EXPECT_NEAR(d.latitude, latW, 1e-9);
        EXPECT_NEAR(d.longitude, lonW, 1e-9);
        const auto url = mapreference::WebMapUrl(point);
        ASSERT_TRUE(url);
        const QString la = QString::number(latW, 'f', 6);
        const QString lo = QString::number(lonW, 'f', 6);
        EXPECT_EQ(url->toString(),
                  QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=16/%1/%2").arg(la, lo));
    }
    const mapreference::Degrees tokyo = mapreference::TokyoToWgs84({128264000, 503112000});
    EXPECT_NEAR(tokyo.latitude, 35.632121, 5e-7);
    EXPECT_NEAR(tokyo.longitude, 139.750128, 5e-7);
    // No place on earth, no map.
    EXPECT_FALSE(mapreference::WebMapUrl({400 * 3600000 / 4, 0}));
}

// Without a map program the web map opens only for a reference of two numbers at a place the
// Tokyo datum covers; anything else says what a bad link says.
TEST(LinkActivation, TheWebMapOpensOnlyForAPlaceInTheTokyoDatumsArea) {
    const struct {
        const char* reference;
        bool opens;
    } cases[] = {
        {"<<128264000,503112000>>", true},
        {"<< 72000000 , 439200000 >>", true}, // 20 N, 122 E: a corner of the area
        {"<<165600000,554400000>>", true},    // 46 N, 154 E: the other
        {"<<128264000.5,503112000>>", true},
        {"<<abc,def>>", false}, // read as 0, 0: the open sea
        {"<<0,0>>", false},
        {"<<71999999,503112000>>", false},
        {"<<128264000,554400001>>", false},
        {"<<-128264000,503112000>>", false},
        {"<<128264000,503112000x>>", false},
        {"<<128264000abc,503112000>>", false},
        {"<<128264000,>>", false},
        {"<<1,2,3>>", false},
        {"<<128264000,--5>>", false},
    };
    for (const auto& c : cases) {
        Rig r;
        const QString reference = QString::fromLatin1(c.reference);
        r.links.ShowOnMap(reference, reference);
        EXPECT_EQ(r.urls.opened.size(), c.opens ? 1u : 0u) << c.reference;
        EXPECT_EQ(r.notices,
                  c.opens ? std::vector<QString>{} : std::vector<QString>{LinkActivation::kCannotOpen})
            << c.reference;
    }
}

} // namespace
