#pragma once
// The bus events whose payloads are the match's own types: the grid's path
// and area requests and answers, the local dog for the in-match controls,
// and the skill feed's messages. Their names are listed with the others in
// UsedEvents (game/foundation/used_events.h); each is declared only here.

#include <vector>

#include "engine/math/vector.h"
#include "framework/core/bus_event.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/a_star.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/skills/skill_message.h"

namespace UsedEvents {

// A path from a point to a random goal (the home dog), or through a zone (the match's computer dogs).
inline constexpr Zelvo::BusEventForms<"IA_AskPath", Zelvo::Payload<int, engine::Vector3>,
                                      Zelvo::Payload<GridGenerator::GlorpPathRequestData>>
    IA_AskPath{};
inline constexpr Zelvo::BusEvent<"IA_ReceivePath", int, AStar::GridPath> IA_ReceivePath{};
inline constexpr Zelvo::BusEvent<"IA_AskFontPath", GridGenerator::FountainPathRequestData> IA_AskFontPath{};
inline constexpr Zelvo::BusEvent<"HUD_SetPlayerGlorpComponent", PlayerGlorp*> HUD_SetPlayerGlorpComponent{};
inline constexpr Zelvo::BusEvent<"GridGeneratorSendAreaData", std::vector<int>, std::vector<engine::Vector3>,
                                 GridGenerator*>
    GridGeneratorSendAreaData{};
inline constexpr Zelvo::BusEvent<"SendIngameSkillMessage", SkillMessageData> SendIngameSkillMessage{};

static_assert(Lists(IA_AskPath) && Lists(IA_ReceivePath) && Lists(IA_AskFontPath) &&
              Lists(HUD_SetPlayerGlorpComponent) && Lists(GridGeneratorSendAreaData) &&
              Lists(SendIngameSkillMessage));

}  // namespace UsedEvents
