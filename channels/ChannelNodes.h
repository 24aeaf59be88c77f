#pragma once

#include <QString>
#include <QStringView>
#include <array>

// The channel tree's fixed nodes and the keys that name the channels.
//
// A node's key identifies it in the tree; the key decides what a click on it lists. Favourite
// channels use their keyword as key, so a keyword must differ from every key below.
namespace channelkeys {
inline constexpr QStringView All = u"";
inline constexpr QStringView CallGroup = u"NONE1";
inline constexpr QStringView StateGroup = u"NONE2";
inline constexpr QStringView DayGroup = u"NONE3";
inline constexpr QStringView FavoritesGroup = u"NONE4";
inline constexpr QStringView CallA = u"ACALL";
inline constexpr QStringView CallB = u"BCALL";
inline constexpr QStringView CallC = u"CCALL";
inline constexpr QStringView Unread = u"UNREAD";
inline constexpr QStringView Read = u"READ";
inline constexpr QStringView Preserve = u"PRESERVE";
inline constexpr QStringView Today = u"TODAY";
inline constexpr QStringView Yesterday = u"YESTERDAY";
inline constexpr QStringView TwoDaysAgo = u"2DAYSAGO";

// "NONE1" to "NONE4": the four group headings, which list nothing.
bool isGroupKey(QStringView key);
// One of the keys of the fourteen fixed nodes, the empty key of the top node included.
bool isFixedKey(QStringView key);
} // namespace channelkeys

// Picture numbers of the icon list that the tree uses.
namespace channelpictures {
inline constexpr int ClosedGroup = 13;
inline constexpr int OpenGroup = 14;
inline constexpr int Channel = 16;
} // namespace channelpictures

struct FixedChannelNode {
    int index; // 1-based, in the order the nodes are added
    QStringView caption;
    QStringView key;
    int parent; // index of the parent; 0 for the top level
    int picture;
};

inline constexpr int kFavoritesNodeIndex = 14;

// The fourteen fixed nodes, in the order in which the tree adds them.
inline constexpr std::array<FixedChannelNode, 14> kFixedChannelNodes{{
    {1, u"全てのﾒｯｾｰｼﾞ", channelkeys::All, 0, channelpictures::ClosedGroup},
    {2, u"ｺｰﾙ別", channelkeys::CallGroup, 1, channelpictures::ClosedGroup},
    {3, u"Aｺｰﾙ", channelkeys::CallA, 2, channelpictures::Channel},
    {4, u"Bｺｰﾙ", channelkeys::CallB, 2, channelpictures::Channel},
    {5, u"Cｺｰﾙ", channelkeys::CallC, 2, channelpictures::Channel},
    {6, u"属性別", channelkeys::StateGroup, 1, channelpictures::ClosedGroup},
    {7, u"未読ﾒｯｾｰｼﾞ", channelkeys::Unread, 6, channelpictures::Channel},
    {8, u"既読ﾒｯｾｰｼﾞ", channelkeys::Read, 6, channelpictures::Channel},
    {9, u"保存ﾒｯｾｰｼﾞ", channelkeys::Preserve, 6, channelpictures::Channel},
    {10, u"日付別", channelkeys::DayGroup, 1, channelpictures::ClosedGroup},
    {11, u"今日のﾒｯｾｰｼﾞ", channelkeys::Today, 10, channelpictures::Channel},
    {12, u"昨日のﾒｯｾｰｼﾞ", channelkeys::Yesterday, 10, channelpictures::Channel},
    {13, u"一昨日のﾒｯｾｰｼﾞ", channelkeys::TwoDaysAgo, 10, channelpictures::Channel},
    {14, u"お気に入り", channelkeys::FavoritesGroup, 1, channelpictures::ClosedGroup},
}};
