#pragma once
// The bus events whose payloads are the online client's records: the
// backend's error data, the offers it lists, and the match records the
// relay's packets carry. Their names are listed with the others in
// UsedEvents (game/foundation/used_events.h); each is declared only here.

#include <cstdint>
#include <vector>

#include "framework/core/bus_event.h"
#include "game/foundation/used_events.h"
#include "game/online/match_records.h"
#include "game/online/offer_records.h"
#include "platform/backend_client.h"

namespace UsedEvents {

inline constexpr Zelvo::BusEvent<"SendGlorpMapData", Net::GlorpMapData> SendGlorpMapData{};
inline constexpr Zelvo::BusEvent<"OnNetLogginError", platform::BackendData> OnNetLogginError{};
inline constexpr Zelvo::BusEvent<"OnNetStartMatchmakingError", platform::BackendData> OnNetStartMatchmakingError{};
inline constexpr Zelvo::BusEvent<"OnNetGlobalResults", int, Net::GlorpMapData> OnNetGlobalResults{};
inline constexpr Zelvo::BusEvent<"OnNetStartGame", int, std::vector<int>, Net::PlayerListInfo> OnNetStartGame{};
inline constexpr Zelvo::BusEvent<"OnNetRefreshFontState", Net::FontData> OnNetRefreshFontState{};
inline constexpr Zelvo::BusEvent<"GetShopData", std::vector<ShopItem::ShopItemData>> GetShopData{};
// Without payload after every shelter and shop rotation; with the shelter's offers after a listing.
inline constexpr Zelvo::BusEventForms<"GetDogShelterData", Zelvo::Payload<>,
                                      Zelvo::Payload<std::vector<DogShelterItem::DogShelterItemData>>>
    GetDogShelterData{};
inline constexpr Zelvo::BusEvent<"GreenBallBounce", Net::DataWhenTrigger> GreenBallBounce{};
inline constexpr Zelvo::BusEvent<"SkillVictimsChosen", Net::SkillVictims> SkillVictimsChosen{};

static_assert(Lists(SendGlorpMapData) && Lists(OnNetLogginError) && Lists(OnNetStartMatchmakingError) &&
              Lists(OnNetGlobalResults) && Lists(OnNetStartGame) && Lists(OnNetRefreshFontState) &&
              Lists(GetShopData) && Lists(GetDogShelterData) && Lists(GreenBallBounce) &&
              Lists(SkillVictimsChosen));

}  // namespace UsedEvents
