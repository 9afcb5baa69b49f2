/*
 * Draws the name tags over the players, the feed of skill messages and the arena name labels. The
 * tags react to notifications: each tag compares the player number sent with its own, read once in
 * Start from the parent's controller. The feed works in two stages: a received message is worded
 * and queued with a priority and a time, and Update later takes entries out one at a time, with a
 * pause between them. The name labels are filled once, in Awake.
 */
#include "game/screens/hud_player.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/files/assets.h"
#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/rich_text.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/match_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/skill_center.h"
#include "game/screens/country_flags.h"
#include "game/screens/hud_panel_fade.h"

namespace {

// Gives no value both when there is no localization manager and when it has no text for the id, so
// callers handle the two alike with one fallback.
std::optional<std::string> Message(std::string_view id) {
  const auto* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id) : std::nullopt;
}

// The fraction is cut off, not rounded: 0.5 * 255 = 127.5 becomes 127 and "7F". The mask keeps the
// result to two digits, which with the terminator fill the three-byte buffer exactly.
std::string Hex2(float channel) {
  char out[3];
  std::snprintf(out, sizeof out, "%02X", static_cast<unsigned>(static_cast<int>(channel * 255)) & 0xFFu);
  return out;
}

}  // namespace

// The early stop relies on the table running in ascending order of rating. If levels 1, 2 and 3
// needed 0, 100 and 300, a rating of 150 would stop at 300 and return 2.
int EvaluatePlayerLevel(long long eloPoints) {
  int level = 1;
  for (const auto& [lvl, needed] : GlobalVariables::PlayerLevelRequirements) {
    if (needed > eloPoints) break;
    level = lvl;
  }
  return level;
}

// ---- HUD_Player ----

void HUD_Player::Start() {
  const engine::Transform* parent = transform()->parent();
  const NetPlayerController* net = parent ? parent->gameObject()->GetComponent<NetPlayerController>() : nullptr;
  // A tag whose parent has no controller takes number 0 and so answers to notifications for player
  // 0.
  _playerID = net ? net->PlayerNumber() : 0;
  Keep(Zelvo::Notifications<int, float>::Connect(UsedEvents::UpdatePlayerFillBar,
                                                 Zelvo::Callback<int, float>::Bind<&HUD_Player::SetFillbar>(this)));
  // SetFillbar ignores updates while this is false, that is, before Start and after HideBar.
  _barListening = true;
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartCountdown,
                                       Zelvo::Callback<>::Bind<&HUD_Player::HidePlayerInfo>(this)));
  Keep(Zelvo::Notifications<int>::Connect(UsedEvents::Refresh_Positions_Gameplay,
                                          Zelvo::Callback<int>::Bind<&HUD_Player::ShowCrown>(this)));
  // The name goes into rich text labels, so it is escaped to show any markup in it as plain
  // characters.
  const std::string name = Zelvo::EscapeRichText(parent ? parent->gameObject()->Name() : std::string());
  if (engine::Text* t = username.Get()) t->text = name;
  if (engine::Text* t = ingameDisplayUsername.Get()) t->text = name;
  if (const engine::Camera* camera = engine::Camera::main()) _cameraTransform = camera->transform();
  if (engine::Image* background = backgroundImage.Get(); background && colorInfo) {
    const auto palette = static_cast<std::size_t>(colorInfo->MatchIDToGeneralID(_playerID));
    // The cast to an unsigned type turns a negative index into a huge one, so this single
    // comparison rejects both ends and the background keeps its sprite.
    if (palette < backgroundSprites.size()) background->sprite = backgroundSprites[palette];
  }
  ShowPlayerInfo();
}

void HUD_Player::Update() {
  const engine::Transform* eye = _cameraTransform.Get();
  if (!eye) return;
  const engine::Vector3 forward = eye->forward();
  // The tag takes the camera's own direction instead of turning towards its position, so all tags
  // stay parallel to the view. A zero vector has no direction to look along and is skipped.
  if (forward.SqrMagnitude() > 0) transform()->SetRotation(engine::LookRotation(forward));
  if (engine::CanvasGroup* card = playerInfoCanvas.Get()) {
    // The card grows with distance to offset perspective: scale 0.5 at the camera, 1.75 at 16.5
    // units, and 3 from 33 units on, where the clamp holds it.
    const float t = std::clamp(engine::Vector3::Distance(eye->position(), transform()->position()) / 33, 0.0f, 1.0f);
    const float s = 0.5f + (3 - 0.5f) * t;
    card->transform()->SetLocalScale({s, s, s});
  }
}

void HUD_Player::ShowPlayerInfo() {
  if (engine::CanvasGroup* card = playerInfoCanvas.Get()) card->SetAlpha(1);
}

void HUD_Player::HidePlayerInfo() {
  if (engine::CanvasGroup* card = playerInfoCanvas.Get()) card->SetAlpha(0);
  // Depends on SetAsPlayer having run before this point: the small name is switched off on the
  // local player's own tag and on for the others.
  if (engine::Text* small = ingameDisplayUsername.Get()) small->gameObject()->SetActive(!_isPlayer);
  if (engine::CanvasGroup* bar = playerPeeCanvas.Get()) bar->SetAlpha(1);
}

void HUD_Player::SetFillbar(int idPlayer, float amount) {
  if (idPlayer != _playerID || !_barListening) return;
  // The material array is indexed by player number, so numbers outside 0 to 3 skip the recolouring
  // but still get their fill amount.
  if (colorInfo && idPlayer >= 0 && idPlayer < 4) {
    const engine::MaterialPtr material = colorInfo->matchSpriteGradientMaterials[static_cast<std::size_t>(idPlayer)];
    for (const auto& image : {peeBar, peeBarBackground})
      if (engine::Image* i = image.Get()) i->SetMaterial(material);
  }
  if (engine::Image* bar = peeBar.Get()) bar->SetFillAmount(amount);
}

// Listening is switched off along with the alpha, so fill updates arriving later no longer touch
// the bar.
void HUD_Player::HideBar() {
  _barListening = false;
  if (engine::CanvasGroup* bar = playerPeeCanvas.Get()) bar->SetAlpha(0);
}

// Each tag receives the same number, and the one comparison both shows and hides, so the crown
// moves from the old holder to the new one without a separate clearing step.
void HUD_Player::ShowCrown(int idPlayer) {
  if (engine::Image* c = crown.Get()) c->gameObject()->SetActive(idPlayer == _playerID);
}

void HUD_Player::SetELO(int elo, const std::vector<int>& matches, const std::string& desiredCountry) {
  if (engine::Text* t = eloText.Get()) t->text = std::to_string(elo);
  if (engine::Text* t = eloLevelText.Get()) t->text = std::to_string(EvaluatePlayerLevel(elo));
  const std::size_t count = matches.size();
  // `matches` runs from oldest to newest and the slots the other way, so it is read from the back:
  // places 3, 1, 2 fill the slots as 2, 1, 3. Slots beyond the number of matches are disabled.
  for (std::size_t i = 0; i < medals.size(); ++i) {
    engine::Image* medal = medals[i].Get();
    if (!medal) continue;
    bool shown = false;
    if (i < count) {
      // Places come from other players' records: only 1..4 with a picture
      // choose one; anything else leaves the slot empty.
      const int place = matches[count - 1 - i];
      if (place >= 1 && static_cast<std::size_t>(place) <= medalSprites.size()) {
        medal->sprite = medalSprites[static_cast<std::size_t>(place - 1)];
        shown = true;
      } else {
        engine::Log::Warning("HUD_Player: a last place of " + std::to_string(place) + " has no medal; the slot stays empty");
      }
    }
    medal->SetEnabled(shown);
  }
  std::optional<std::string> flag;
  // The callback may set the flag more than once, and the last call wins. If it is never called,
  // `flag` stays empty and the image keeps its sprite; a call with no file, or with one that is
  // not among the assets, selects the default flag.
  CountryFlags::ForEachFlagFile(CountryFileCSV, desiredCountry, [&flag](std::optional<std::string_view> file) {
    const std::string path = file && !file->empty() ? "Flags/png/" + std::string(*file) : std::string();
    flag = !path.empty() && engine::Assets::Exists(path) ? path : std::string("Flags/png/default");
  });
  if (engine::Image* image = playerFlag.Get(); image && flag) image->sprite = *flag;
}

// ---- IngameMessageCenter ----

void IngameMessageCenter::Start() {
  _skillCenter = engine::World::Get().FindObjectOfType<SkillCenter>();
  // The cached player is dropped with the old queue, so the first role check looks it up afresh.
  _localPlayer = {};
  _queue.clear();
  _messagesToDelete.clear();
  Keep(Zelvo::Notifications<SkillMessageData>::Connect(
      UsedEvents::SendIngameSkillMessage,
      Zelvo::Callback<SkillMessageData>::Bind<&IngameMessageCenter::ReceiveSkillMessage>(this)));
}

// The local player is the first entry in the list that is a player and not an AI; null without a
// skill center or a match.
NetPlayerController* IngameMessageCenter::GetLocalPlayer() const {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return nullptr;
  for (const auto& ref : center->playerList)
    if (NetPlayerController* p = ref.Get(); p && p->IsPlayer() && !p->IsAI()) return p;
  return nullptr;
}

NetPlayerController* IngameMessageCenter::GetPlayer(int playerID) const {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return nullptr;
  for (const auto& ref : center->playerList)
    if (NetPlayerController* p = ref.Get(); p && p->PlayerNumber() == playerID) return p;
  return nullptr;
}

bool IngameMessageCenter::PlayerIsUser(int userID) {
  // A failed lookup is not kept, so the search repeats with each message until the local player is
  // in the list. After that the cached reference is used.
  if (!_localPlayer) _localPlayer = GetLocalPlayer();
  const NetPlayerController* local = _localPlayer.Get();
  return local && local->PlayerNumber() == userID;
}

bool IngameMessageCenter::PlayerIsVictim(const std::vector<int>& victimIDs) {
  if (!_localPlayer) _localPlayer = GetLocalPlayer();
  const NetPlayerController* local = _localPlayer.Get();
  return local && std::find(victimIDs.begin(), victimIDs.end(), local->PlayerNumber()) != victimIDs.end();
}

// Builds a bold, coloured name for the feed. Player numbers outside 0 to 3, or a missing colour
// table, give white; an unknown player gives an empty name inside the tags. The "FF" after the six
// colour digits is full opacity.
std::string IngameMessageCenter::NameTag(int player) const {
  const NetPlayerController* p = GetPlayer(player);
  std::string colour = "FFFFFF";
  if (colorInfo && player >= 0 && player < 4) {
    const engine::Color c = colorInfo->matchTeamColors[static_cast<std::size_t>(player)];
    colour = Hex2(c.r) + Hex2(c.g) + Hex2(c.b);
  }
  return "<b><color=#" + colour + "FF>" + Zelvo::EscapeRichText(p ? p->gameObject()->Name() : std::string()) +
         "</color></b>";
}

// Picks a text by the local player's role, fills in the names and queues the result. The message
// is not shown here, as Update decides when.
void IngameMessageCenter::ReceiveSkillMessage(const SkillMessageData& data) {
  const bool isUser = PlayerIsUser(data.userID);
  const bool isVictim = data.victimIDs && PlayerIsVictim(*data.victimIDs);
  auto byRole = [&](const char* user, const char* victim, const char* others) {
    // The user's role is tested first, so a player who is both user and victim gets the user's
    // text. The ball below handles that double role itself.
    return isUser ? user : isVictim ? victim : others;
  };
  const char* id = nullptr;
  switch (data.skillID) {
    case Skill_ID::WHISTLE:
    case Skill_ID::CAT: return;
    case Skill_ID::FAKE_STICKBONE:
      // Only the user's own feed mentions this skill; the other players get no message.
      if (!isUser) return;
      id = "MSG_SUCCESS_USER";
      break;
    case Skill_ID::SUPER_GLORP: id = "MSG_WATERFALL"; break;
    case Skill_ID::SPOOKY_HOWL: id = byRole("MSG_HOWL_USER", "MSG_HOWL_VICTIM", "MSG_HOWL_OTHERS"); break;
    case Skill_ID::MEGA_FART: id = byRole("MSG_FART_USER", "MSG_FART_VICTIM", "MSG_FART_OTHERS"); break;
    case Skill_ID::TURBO_CHARGE: id = byRole("MSG_CONGA_USER", "MSG_CONGA_VICTIM", "MSG_CONGA_OTHERS"); break;
    case Skill_ID::GREEN_BALL: {
      // Onlookers get the self-shot text when the first victim is the user; later victims are not
      // looked at.
      const bool selfShot = data.victimIDs && !data.victimIDs->empty() && data.victimIDs->front() == data.userID;
      if (isUser && isVictim)
        id = "MSG_BALL_SELFSHOT";
      else if (isUser)
        id = "MSG_BALL_USER";
      else if (isVictim)
        id = "MSG_BALL_VICTIM";
      else
        id = selfShot ? "MSG_BALL_SELFSHOT" : "MSG_BALL_OTHERS";
      break;
    }
  }
  auto text = Message(id);
  // Without a text for the id nothing is queued, so the feed never shows an empty line for it.
  if (!text) return;
  std::string victims;
  if (data.victimIDs) {
    const std::size_t n = data.victimIDs->size();
    for (std::size_t i = 0; i < n; ++i) {
      victims += NameTag((*data.victimIDs)[i]);
      // The separator depends on how many names follow. For three victims, i = 0 adds the middle
      // one, i = 1 the final one and i = 2 none, giving A, mid, B, final, C. A single victim gets
      // no separator.
      if (i + 2 < n)
        victims += Message("NEXUS_MID").value_or("");
      else if (i + 2 == n)
        victims += Message("NEXUS_FINAL").value_or("");
    }
  }
  std::string message = Zelvo::FillPlaceholders(*text, {{"<winneruser>", NameTag(data.userID)}, {"<defeatedusers>", victims}});
  // Messages about the local player get priority 2 and so pass the others in the queue. The time
  // stamp is what their age is measured from.
  _queue.push_back({isUser || isVictim ? 2 : 1, message, static_cast<float>(engine::Time::GameTime())});
}

// Runs three states: showing, pausing after a hide, and idle. With the default times a lone
// message stays 3 s, but one with another waiting gives way after 1.5 s; a pause of 0.3 s follows.
// The frame that ends the pause shows nothing yet, and the next message starts in a later one.
void IngameMessageCenter::Update() {
  const float dt = engine::Time::DeltaTime();
  if (_showingMessage) {
    _timeShowingMessage += dt;
    if ((_timeShowingMessage >= minTime && !_queue.empty()) || _timeShowingMessage >= maxTime) HideCurrentMessage();
  } else if (_hidingMessage) {
    _delayBetweenMessages += dt;
    if (_delayBetweenMessages >= timeDelayBetweenMessages) _hidingMessage = false;
  } else if (!_queue.empty()) {
    ShowNextMessage();
  }
}

void IngameMessageCenter::HideCurrentMessage() {
  _hidingMessage = true;
  _showingMessage = false;
  // The pause is counted from the start of the hide, so the panel's fade-out runs within it.
  _delayBetweenMessages = 0;
  if (HUD_PanelFade* p = panel.Get()) p->Disable();
}

void IngameMessageCenter::ShowNextMessage() {
  if (_queue.empty()) return;
  const float now = static_cast<float>(engine::Time::GameTime());
  IngameMessage best = _queue.front();
  _messagesToDelete.clear();
  for (const IngameMessage& m : _queue) {
    // With the default of 4, an entry stamped at 10 s counts as old once the time passes 14 s. The
    // priority test is strict, so among equals the one queued earlier is kept.
    if (now > m.timeStamp + timeToRemoveFromQueue)
      _messagesToDelete.push_back(m);
    else if (m.priority > best.priority)
      best = m;
  }
  // Removal waits until the loop is over, since erasing from `_queue` while iterating it would
  // invalidate the iterators. Entries are found by value, and one that is already gone is passed
  // over.
  auto drop = [this](const IngameMessage& m) {
    if (auto it = std::find(_queue.begin(), _queue.end(), m); it != _queue.end()) _queue.erase(it);
  };
  drop(best);
  for (const IngameMessage& m : _messagesToDelete) drop(m);
  _showingMessage = true;
  _timeShowingMessage = 0;
  if (engine::Text* t = textMessage.Get()) t->text = best.message;
  // The empty callback is enough because the display time is counted in Update, not from the end
  // of the fade.
  if (HUD_PanelFade* p = panel.Get()) p->Enable({});
}

// ---- MapName, SearchingMapText ----

void MapName::Awake() {
  const std::string& scene = engine::World::Get().ActiveScene().name();
  auto it = GlobalVariables::MapNames.find(scene);
  // A scene that is not in the table leaves both `mapName` and the label as they were.
  if (it == GlobalVariables::MapNames.end()) return;
  mapName = it->second;
  // `mapName` holds the message id, which is shown itself when it has no translation.
  if (engine::Text* label = gameObject()->GetComponent<engine::Text>()) label->text = Message(mapName).value_or(mapName);
}

void SearchingMapText::Awake() {
  const auto sentence = Message(_textID);
  auto it = GlobalVariables::MapNames.find(ScenesNames::Gameplay());
  // Both the arena's entry and the sentence are needed; if either is missing, the label keeps its
  // authored text.
  if (it == GlobalVariables::MapNames.end() || !sentence) return;
  mapName = it->second;
  // The placeholder comes from the component's own field, so it must match the marker used in the
  // translated sentence.
  const std::string text = Zelvo::FillPlaceholders(*sentence, {{textToReplace, Message(mapName).value_or(mapName)}});
  if (engine::Text* label = gameObject()->GetComponent<engine::Text>()) label->text = text;
}
