/*
 * Runs the end of a match: dogs on four podiums, bars that rise to each team's share of the map, a
 * pop-up with the pay, and the bookings made on leaving. SetPlayerNamesAndDogs must come first,
 * because it draws _customOrder, which maps a podium slot to a team number; shares and places are
 * kept by team, labels and dogs by slot. The shares then start the podiums, whose callbacks open
 * the pop-up, and closing that leads through an optional ad to CloseEndGamePanel and Exit.
 * Tutorial matches share the podiums but skip pay and end in CloseTutorialPanel.
 */
#include "game/screens/hud_game_over_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/easing.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "framework/core/rich_text.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/color_info.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/level_match.h"
#include "game/match/match_analytics.h"
#include "game/match/match_online.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/hud_activity_button.h"
#include "game/screens/hud_panel_fade.h"

using Zelvo::Callback;
using Zelvo::Notifications;

namespace {

// Clamping t makes the last frame of a timed move land on b even when the elapsed time has run
// past the duration.
engine::Vector3 LerpClamped(engine::Vector3 a, engine::Vector3 b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.Get()) t->text = text;
}

void PlayFX(const HUD_GameOverPanel::AudioClip& clip) {
  if (auto* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayFX(clip, false);
}

void StopFX(const HUD_GameOverPanel::AudioClip& clip) {
  if (auto* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->StopFX(clip, true);
}

// Null while there is no data manager, so callers test the result; routines that wait fetch it
// again afterwards instead of keeping the old pointer.
Data::GameData* Record() {
  return Comp::MainGame::dataManager ? &Comp::MainGame::dataManager->GameData() : nullptr;
}

void SetPersistent(std::string_view key, bool value) {
  if (Zelvo::Game::Instance()) Zelvo::Game::Blackboard().SetVariable(key, value, true);
}

// The place's event, then its rewarded twin when the match offered an ad.
template <class Place, class Rewarded>
void ReportPlace(const std::string& dogName, bool offered, bool watched) {
  auto event = std::make_unique<Place>();
  event->SetDog_Name(dogName);
  MatchAnalytics::Report(std::move(event));
  if (!offered) return;
  auto rewarded = std::make_unique<Rewarded>();
  rewarded->SetWatched(watched);
  rewarded->SetBonesticks(0);
  MatchAnalytics::Report(std::move(rewarded));
}

// An empty name stands for a missing list or an unknown breed, so the analytics events can still
// be sent.
std::string DogName(const DogList* dogs, int dogId) {
  const DogInfo* dog = dogs ? dogs->GetDog(dogId) : nullptr;
  return dog ? dog->developmentName : std::string();
}

}  // namespace

// ---- podium spot ----

void HUD_GameOver_PodiumSpot::ModifyBarSize(float percentage, engine::Transform* canvas) {
  // The first child must be the block that moves. Without it nothing starts, and podiumDelegate is
  // not called for this spot.
  if (transform()->childCount() == 0) {
    engine::Log::Error("HUD_GameOver_PodiumSpot: the podium has no block");
    return;
  }
  _podium = transform()->GetChild(0);
  finished_ = false;
  StartRoutine(ModifyBarSizeCoroutine(percentage, canvas));
}

// Falls back from the head bone to the dog's own position, and to the spot itself when no dog
// stands here, so the labels have a place in each case.
engine::Vector3 HUD_GameOver_PodiumSpot::Head() const {
  engine::Transform* dog = _dog.Get();
  if (!dog) return transform()->position();
  if (const DogAnimator* animator = dog->gameObject()->GetComponentInChildren<DogAnimator>())
    if (engine::Transform* head = animator->headTransform.Get()) return head->position();
  return dog->position();
}

void HUD_GameOver_PodiumSpot::Follow(engine::Transform* canvas) {
  engine::Transform* block = _podium.Get();
  // The dog is moved before the canvas because Head reads the dog's new position. The dog's offset
  // is local to the spot, while the canvas is placed 3 units above the head in world space.
  if (engine::Transform* dog = _dog.Get(); dog && block && dog != block)
    dog->SetLocalPosition(block->localPosition() + engine::Vector3{0, 4.47f, 0});
  if (canvas) canvas->SetPosition(Head() + engine::Vector3{0, 3, 0});
}

engine::Routine HUD_GameOver_PodiumSpot::ModifyBarSizeCoroutine(float percentage, engine::Ref<engine::Transform> canvas) {
  const int children = transform()->childCount();
  // InstantiateDog adds the dog after the block, so it is the last child. With a single child that
  // child is the block, and the spot counts as empty.
  _dog = children > 1 ? transform()->GetChild(children - 1) : nullptr;
  if (engine::Transform* c = canvas.Get()) c->SetPosition(Head() + engine::Vector3{0, 3, 0});
  co_await engine::WaitForSeconds{0.5f};
  engine::Transform* block = _podium.Get();
  // The block may have gone during the wait; the routine then ends without calling podiumDelegate.
  if (!block) co_return;
  const engine::Vector3 p0 = block->localPosition();
  const engine::Vector3 low{p0.x, minimumPosition, p0.z};
  float t = 0;
  // Slow phase: the block travels from where it stands to minimumPosition, whatever the share, so
  // the rise that follows starts from the same height on the podiums. A duration of 0 skips this
  // and the rise starts from the present height.
  while (t < timeToChangeSlowPhase) {
    t += engine::Time::DeltaTime();
    block->SetLocalPosition(LerpClamped(p0, low, std::clamp(t / timeToChangeSlowPhase, 0.0f, 1.0f)));
    Follow(canvas.Get());
    co_await engine::NextFrame{};
  }
  const float y0 = block->localPosition().y;
  // A share of 0 stays at the minimum and 1 reaches the maximum: with limits of 1 and 5, a share
  // of 0.25 gives a height of 2.
  const float y1 = minimumPosition + (maximumPosition - minimumPosition) * std::clamp(percentage, 0.0f, 1.0f);
  t = 0;
  while (t < timeToChangeFastPhase) {
    t += engine::Time::DeltaTime();
    engine::Vector3 p = block->localPosition();
    // The curve shapes the rise between the two heights, so the bar ends at y1 only if the curve
    // ends at 1.
    p.y = y0 + (y1 - y0) * fasthPhaseAnimation.Evaluate(t / timeToChangeFastPhase);
    block->SetLocalPosition(p);
    Follow(canvas.Get());
    co_await engine::NextFrame{};
  }
  finished_ = true;
  // A callback may end this spot's scene; copy the list first.
  const std::vector<Zelvo::Callback<>> callbacks = podiumDelegate;
  for (const auto& callback : callbacks)
    if (callback) callback();
}

// ---- results ----

void HUD_GameOverPanel::Start() {
  // The shares arrive as an event, and its handler is what sets the podiums moving.
  Keep(Notifications<GlorpCounter::GlorpMapData>::Connect(
      UsedEvents::SendGlorpMapData,
      Callback<GlorpCounter::GlorpMapData>(this, [this](const GlorpCounter::GlorpMapData& map) {
        SetPodiumValues(map);
      })));
  // Only the results cameras draw now.
  if (engine::Camera* main = engine::Camera::main()) main->gameObject()->SetActive(false);
}

// Draws the four team numbers without repeats: if the first draw takes index 2, team 2 goes to
// slot 0 and {0, 1, 3} remain. Indexing with r relies on Range leaving out its upper bound.
void HUD_GameOverPanel::SetCustomOrder() {
  std::vector<int> left{0, 1, 2, 3};
  _customOrder.clear();
  for (int n = 0; n < 4; ++n) {
    const int r = engine::Random::Range(0, static_cast<int>(left.size()));
    _customOrder.push_back(left[static_cast<std::size_t>(r)]);
    left.erase(left.begin() + r);
  }
}

// Fills one podium from either a networked player or a tutorial dog. The slot picks the podium,
// labels and camera; the team drawn for it picks the colours. _customOrder must be filled before
// this runs.
void HUD_GameOverPanel::SetSlot(int slot, NetPlayerController* p, engine::Transform* tutorialDog) {
  const auto i = static_cast<std::size_t>(slot);
  const auto team = static_cast<std::size_t>(_customOrder[i]);
  engine::GameObject* object = p ? p->gameObject() : tutorialDog ? tutorialDog->gameObject() : nullptr;
  // A team whose player has left still gets its podium and bar, but no dog; _dogs keeps the null
  // it was reset to.
  if (!object) {
    SetText(playerNames[i], "Quitter");
    return;
  }
  // The name is escaped first, so that markup typed into a player name is shown as plain
  // characters.
  SetText(playerNames[i], Zelvo::EscapeRichText(object->Name()));
  const DogSelector* selector = object->GetComponent<DogSelector>();
  // Without a selector the slot falls back to breed 0.
  const int dogId = selector ? selector->DogID() : 0;
  _dogs[i] = InstantiateDog(dogId, slot);
  // The slot's camera rides on the copied dog; ZoomOutPlayer later starts from the camera of the
  // local player's slot.
  if (engine::Camera* camera = playerCameras[i].Get(); camera && _dogs[i])
    camera->transform()->SetParent(_dogs[i]->transform(), false);
  // The copy on the podium takes over, so the match object is hidden, after its name and breed
  // have been read.
  object->SetActive(false);
  if (colorList) {
    // The pee material's colour wins when the team has one; otherwise the plain team colour is
    // used for both cubes.
    const engine::Color colour = colorList->matchPeeTeamColors[team]
                                     ? colorList->matchPeeTeamColors[team]->GetColor("_Color")
                                     : colorList->matchTeamColors[team];
    for (const auto* renderers : {&cubeRenderers, &downCubeRenderers})
      if (engine::Renderer* r = (*renderers)[i].Get()) r->material()->SetColor("_Color", colour);
  }
  // The local human: online the driven participant that no computer
  // drives; in a tutorial the first placement, the player's own dog.
  if (p ? (p->IsPlayer() && !p->IsAI()) : _customOrder[i] == 0) {
    _playerToZoom = slot;
    // Recorded for a networked player only; a tutorial leaves _playerToZoomID as it was.
    if (p) _playerToZoomID = dogId;
  }
}

// Picks the panel picture by comparing the slot's match colour with the first three team colours.
// A match with teamColors[1] gives the blue picture.
void HUD_GameOverPanel::SetScorePanels() {
  if (!colorList) return;
  const std::string* pictures[4] = {&glorpPanelOrange, &glorpPanelBlue, &glorpPanelGreen, &glorpPanelPurple};
  for (std::size_t i = 0; i < 4; ++i) {
    const engine::Color c = colorList->matchTeamColors[static_cast<std::size_t>(_customOrder[i])];
    // The fourth picture is the default, so a colour that equals none of the first three gets the
    // purple panel instead of failing.
    std::size_t k = 3;
    for (std::size_t j = 0; j < 3; ++j)
      if (c == colorList->teamColors[j]) {
        k = j;
        break;
      }
    if (engine::Image* panel = playerScorePanels[i].Get()) panel->sprite = *pictures[k];
  }
}

// Sets up an online match. The slots come after the shuffle, since they read it, and the zoom
// comes last because SetSlot is what finds the local player's slot. extraBones is kept for the
// pay.
void HUD_GameOverPanel::SetPlayerNamesAndDogs(const std::array<NetPlayerController*, 4>& players, int extraBones) {
  tutorial_ = false;
  _extraBones = extraBones;
  SetCustomOrder();
  // From here the shares must arrive in time, or the fallback leaves the match; SetPodiumValues
  // stops it.
  endPanelLostConnectionFallback = StartRoutine(EndPanelLostConnectionFallback());
  fallbackRunning_ = true;
  _dogs = {};
  // players is indexed by team: with an order of {2, 0, 3, 1}, players[2] stands on podium 0.
  for (int i = 0; i < 4; ++i) SetSlot(i, players[static_cast<std::size_t>(_customOrder[static_cast<std::size_t>(i)])], nullptr);
  SetScorePanels();
  StartRoutine(ZoomOutPlayer());
}

// The tutorial form starts neither the lost-connection fallback nor the camera's zoom, and sets
// the flag that later keeps the pop-up from booking pay.
void HUD_GameOverPanel::SetPlayerNamesAndDogs(const std::array<engine::Transform*, 4>& players) {
  tutorial_ = true;
  SetCustomOrder();
  _dogs = {};
  for (int i = 0; i < 4; ++i) SetSlot(i, nullptr, players[static_cast<std::size_t>(_customOrder[static_cast<std::size_t>(i)])]);
  SetScorePanels();
}

// Returns null when the podium or the breed is missing. The copy must be parented to the podium
// after the block, because ModifyBarSizeCoroutine takes the last child as the dog.
engine::GameObject* HUD_GameOverPanel::InstantiateDog(int dogId, int numPlayer) {
  HUD_GameOver_PodiumSpot* podium = podiums[static_cast<std::size_t>(numPlayer)].Get();
  const DogInfo* dog = dogList ? dogList->GetDog(dogId) : nullptr;
  if (!podium || !dog) return nullptr;
  engine::GameObject* copy = nullptr;
  if (!dog->dogPrefabMainMenu.empty()) copy = DogModel::Create(dog->dogPrefabMainMenu, podium->transform());
  // A breed without a usable model still gets an object, so the slot's camera has something to
  // ride on and the bar still carries it.
  if (!copy) {
    copy = engine::GameObject::Create(dog->developmentName);
    copy->transform()->SetParent(podium->transform(), false);
  }
  copy->SetActive(true);
  if (DogAnimator* animator = copy->GetComponentInChildren<DogAnimator>()) animator->PlayEndPanelAnimations();
  return copy;
}

// Takes a podium slot, not a team; the result is null outside 0 to 3 and for a podium without a
// dog.
engine::GameObject* HUD_GameOverPanel::PodiumDog(int slot) const {
  return slot >= 0 && slot < 4 ? _dogs[static_cast<std::size_t>(slot)].Get() : nullptr;
}

engine::Routine HUD_GameOverPanel::EndPanelLostConnectionFallback() {
  co_await engine::WaitForSeconds{kLostConnectionSeconds};
  // Cleared before leaving, so that shares arriving late do not try to stop a routine that has
  // already run out.
  fallbackRunning_ = false;
  engine::Log::Warning("HUD_GameOverPanel: no shares came; leaving the match");
  Exit();
}

// One step moves up to 0.01 from each rival to the first player and reports whether that player is
// still behind one of them. The sum stays the same, and min keeps a rival from going below 0. From
// 0.21, 0.40, 0.25, 0.14 it takes five steps: 0.36, 0.35, 0.20, 0.09, and the result turns false.
bool HUD_GameOverPanel::FakeWinMatchResults(float& player1, float& player2, float& player3, float& player4) {
  for (float* rival : {&player2, &player3, &player4}) {
    const float given = std::min(0.01f, *rival);
    *rival -= given;
    player1 += given;
  }
  return player1 < player2 || player1 < player3 || player1 < player4;
}

void HUD_GameOverPanel::SetPodiumValues(const GlorpCounter::GlorpMapData& map) {
  const float total = static_cast<float>(map.total.value_or(0));
  // Turns tile counts into shares from 0 to 1, such as 30 of 120 into 0.25. A missing count is 0,
  // and a total of 0 gives 0 rather than a division by zero.
  auto share = [total](const std::optional<int>& v) { return total > 0 ? static_cast<float>(v.value_or(0)) / total : 0.0f; };
  float t1 = share(map.team1), t2 = share(map.team2), t3 = share(map.team3), t4 = share(map.team4);
  // Compares the raw counts, and a missing count on either side does not count as being behind.
  auto below = [&](const std::optional<int>& rival) { return map.team1 && rival && *map.team1 < *rival; };
  if (below(map.team2) || below(map.team3) || below(map.team4)) {
    // The step runs inside the loop's condition, so the last one, which ends the loop, is not
    // logged. The bound of 10001 guarantees an end even if the shares never settle.
    for (int step = 0; step < 10001 && FakeWinMatchResults(t1, t2, t3, t4); ++step)
      engine::Log::Info(std::to_string(t1) + " | " + std::to_string(t2) + " | " + std::to_string(t3) + " | " +
                        std::to_string(t4));
  }
  SetPodiumValues(t1, t2, t3, t4);
}

// Takes the final shares by team, ranks them and starts the podiums. The shares may still be
// adjusted here, so the ranking has to come after that.
void HUD_GameOverPanel::SetPodiumValues(float t1, float t2, float t3, float t4) {
  // The shares are here, so the fallback must not log the player out in the middle of the results.
  if (fallbackRunning_) {
    StopRoutine(endPanelLostConnectionFallback);
    fallbackRunning_ = false;
  }
  const Net::GameSparksManager* online = MatchOnline::Manager();
  const bool single = online && online->SessionInfo().GetPlayerList().size() == 1;
  // Applies when the session lists a single player, it is not a tutorial, and team 1 leads or ties
  // for the lead.
  if (t1 >= t4 && t1 >= t3 && t1 >= t2 && single && !tutorial_) {
    const Data::GameData* record = Record();
    const float avg = record ? record->GetLastMatchesPositionsAverage() : 3.0f;
    // The better the recent places, the more is taken: an average of 1.3 gives 0.06, and above 1.8
    // nothing changes. Without a record the average of 3 also gives 0.
    const float k = avg <= 1.0f ? 0.10f : avg <= 1.2f ? 0.08f : avg <= 1.4f ? 0.06f : avg <= 1.6f ? 0.04f
                  : avg <= 1.8f ? 0.02f : 0.0f;
    // Limited to what team 1 has, so its share cannot turn negative.
    const float a = std::min(k, t1);
    engine::Log::Info("Modify Results. Player 1 has " + std::to_string(t1) + " but we are substracting " +
                      std::to_string(a));
    t1 -= a;
    // The strongest rival receives the amount, and ties go to the lower number. With shares of
    // 0.40, 0.30, 0.20, 0.10 and k at 0.06, the first two become 0.34 and 0.36, so the winner
    // changes.
    float* receiver = t2 >= t3 ? (t2 >= t4 ? &t2 : &t4) : (t3 >= t4 ? &t3 : &t4);
    const int number = receiver == &t2 ? 2 : receiver == &t3 ? 3 : 4;
    engine::Log::Info("Modify Results. Player " + std::to_string(number) + " has " + std::to_string(*receiver) +
                      " but we are adding " + std::to_string(a));
    *receiver += a;
  }
  _teamsResult = {t1, t2, t3, t4};
  // PositionCalculator appends to this list and skips teams already in it, so it has to start
  // empty.
  playersPositions.clear();
  PositionCalculator(_teamsResult);
  for (std::size_t i = 0; i < 4; ++i) {
    HUD_GameOver_PodiumSpot* podium = podiums[i].Get();
    engine::GameObject* canvas = playerCanvas[i].Get();
    // A spot without its podium or canvas is skipped and sends no callback; the remaining ones are
    // enough to open the pop-up.
    if (!podium || !canvas) continue;
    // Registered before the bar starts, so the callback is in the list when the spot copies it.
    podium->podiumDelegate.push_back(Callback<>::Bind<&HUD_GameOverPanel::OnPodiumFinished>(this));
    // The bar in slot i shows the share of the team drawn for it; with no order drawn, slot and
    // team number are the same.
    podium->ModifyBarSize(_teamsResult[static_cast<std::size_t>(_customOrder.empty() ? i : _customOrder[i])],
                          canvas->transform());
  }
  // Needs the ranking from above, because the music depends on the player's place.
  PlayCelebrationSounds();
}

// Ranks by picking the best team not yet placed, four times over. The comparison is strict, so a
// tie goes to the lower team number: {0.2, 0.4, 0.4, 0} gives the order 1, 2, 0, 3.
void HUD_GameOverPanel::PositionCalculator(const std::array<float, 4>& scores) {
  for (int pass = 0; pass < 4; ++pass) {
    int best = -1;
    for (int team = 0; team < 4; ++team) {
      if (std::find(playersPositions.begin(), playersPositions.end(), team) != playersPositions.end()) continue;
      if (best < 0 || scores[static_cast<std::size_t>(team)] > scores[static_cast<std::size_t>(best)]) best = team;
    }
    playersPositions.push_back(best);
  }
}

// Expects a team number, not a slot. The place counts from 0 for the winner, and -1 means the team
// has not been ranked.
int HUD_GameOverPanel::GetPlayerPosition(int player) const {
  auto it = std::find(playersPositions.begin(), playersPositions.end(), player);
  return it == playersPositions.end() ? -1 : static_cast<int>(it - playersPositions.begin());
}

// Goes from the local player's slot to its team and then to its place. The result is kept within 0
// to 3 because callers index medals and pay tables with it; without a full order it is last place.
int HUD_GameOverPanel::PlayerPlace() const {
  if (_customOrder.size() != 4) return 3;
  const int place = GetPlayerPosition(_customOrder[static_cast<std::size_t>(_playerToZoom)]);
  return std::clamp(place, 0, 3);
}

// The share is scaled before formatting, so 0.125 is handed over as 12.5.
std::string HUD_GameOverPanel::ShareText(float share) {
  return Zelvo::NumberFormat::Format("{0:0.##}%", {share * 100.0f});
}

void HUD_GameOverPanel::PlayCelebrationSounds() {
  const int place = PlayerPlace();
  // Places 0 and 1, the better half, get clip 1; places 2 and 3 get clip 0.
  const AudioClip& clip = podiumSounds[place <= 1 ? 1 : 0];
  if (auto* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayMusic(clip, true);
  // With no clip the length is 0, so the next frame's Update already asks for the menu music.
  podiumSoundLenght = clip && clip->audio ? clip->audio->length() : 0.0f;
  podiumSoundTriggered = true;
}

void HUD_GameOverPanel::Update() {
  // Counts the celebration clip down and asks for the menu music once. Closing the pop-up first
  // cancels that request.
  if (podiumSoundTriggered && !popupClosed) {
    podiumSoundLenght -= engine::Time::DeltaTime();
    if (podiumSoundLenght < 0) {
      Notifications<>::Invoke(UsedEvents::PlayMenuMusic);
      podiumSoundTriggered = false;
    }
  }
  UpdateCrownTimer();
}

// Called by each podium that finishes, so it can run up to four times. Every call fills in the
// four slots again, while the pop-up and the reveal of the labels start on the first call alone.
void HUD_GameOverPanel::OnPodiumFinished() {
  for (std::size_t i = 0; i < 4 && i < playersPositions.size() && i < _customOrder.size(); ++i) {
    const int place = GetPlayerPosition(_customOrder[i]);
    if (place < 0) continue;
    // The label belongs to the slot and the share to the team, hence the step through
    // _customOrder.
    SetText(playerScores[i], ShareText(_teamsResult[static_cast<std::size_t>(_customOrder[i])]));
    if (engine::Image* medal = medals[i].Get()) {
      medal->sprite = spriteMedals[static_cast<std::size_t>(place)];
      medal->gameObject()->SetActive(true);
    }
    // The animator is given places from 1 to 4, one more than the index used for the medals.
    if (engine::GameObject* dog = _dogs[i].Get())
      if (DogAnimator* animator = dog->GetComponentInChildren<DogAnimator>()) animator->PlayEndPanelCelebration(place + 1);
  }
  if (!showPopUpStarted_) {
    showPopUpStarted_ = true;
    StartRoutine(ShowPopUp());
    StartRoutine(ShowResultsCoroutine());
  }
}

engine::Routine HUD_GameOverPanel::ShowResultsCoroutine() {
  // The labels appear one by one, at about 1.75, 2.35, 2.95 and 3.55 s. The 0.6 s pause is kept
  // for a slot without a canvas, so the later ones stay on time.
  co_await engine::WaitForSeconds{1.75f};
  for (std::size_t i = 0; i < 4; ++i) {
    if (engine::GameObject* canvas = playerCanvas[i].Get()) {
      canvas->SetActive(true);
      StartRoutine(Bounce(canvas->transform()));
    }
    co_await engine::WaitForSeconds{0.6f};
  }
}

engine::Routine HUD_GameOverPanel::Bounce(engine::Ref<engine::Transform> element) {
  float t = 0;
  while (t < 1.1f) {
    t += engine::Time::DeltaTime();
    // The element is looked up again each frame, because it may go away while the routine waits.
    if (engine::Transform* e = element.Get()) e->SetLocalScale(engine::Vector3{1, 1, 1} * bounceCurve.Evaluate(t / 1.1f));
    co_await engine::NextFrame{};
  }
}

// Shows the local player's dog close up for a second, then pulls back over two seconds to the pose
// the results camera had at the start. SetSlot must have run, as it sets both the slot and that
// slot's camera.
engine::Routine HUD_GameOverPanel::ZoomOutPlayer() {
  engine::Camera* camera = gameOverCamera.Get();
  engine::Camera* start = playerCameras[static_cast<std::size_t>(_playerToZoom)].Get();
  if (!camera) co_return;
  // The end pose has to be read before the camera is moved to the start, or it would be lost.
  // Without a player camera both poses are equal and the view stands still.
  const engine::Vector3 finalPosition = camera->transform()->position();
  const float finalFov = camera->fieldOfView;
  const engine::Vector3 startPosition = start ? start->transform()->position() : finalPosition;
  const float startFov = start ? start->fieldOfView : finalFov;
  camera->transform()->SetPosition(startPosition);
  camera->fieldOfView = startFov;
  float t = 0;
  // Holds the close view for a second before the whistle is cut and the pull back begins.
  while (t < 1) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
  }
  StopFX(whistleSound);
  t = 0;
  while (t < 2) {
    const float k = t / 2;
    if (engine::Camera* c = gameOverCamera.Get()) {
      c->transform()->SetPosition(LerpClamped(startPosition, finalPosition, k));
      c->fieldOfView = startFov + (finalFov - startFov) * k;
    }
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
  }
  // The loop's last step falls short of the end, so the exact pose is set here.
  if (engine::Camera* c = gameOverCamera.Get()) {
    c->transform()->SetPosition(finalPosition);
    c->fieldOfView = finalFov;
  }
  PlayFX(podiumCelebration);
  co_await engine::WaitForSeconds{0.7f};
  PlayFX(podiumFireworks);
}

// ---- pop-up ----

int HUD_GameOverPanel::EvaluatePlayerLevel(long long eloPoints) {
  int level = 1;
  for (const auto& [lvl, required] : GlobalVariables::PlayerLevelRequirements) {
    if (required > eloPoints) break;
    level = lvl;
  }
  return level;
}

// The place counts from 0 and picks the table, the level picks the entry; a level missing from the
// table falls back to that place's default.
int HUD_GameOverPanel::PlaceBones(int place, int level) {
  const GlobalVariables::LevelTable* tables[4] = {&GlobalVariables::Bonesticks1stPosition,
                                                  &GlobalVariables::Bonesticks2ndPosition,
                                                  &GlobalVariables::Bonesticks3rdPosition,
                                                  &GlobalVariables::Bonesticks4thPosition};
  const int defaults[4] = {GlobalVariables::Bonesticks1stPositionDefault, GlobalVariables::Bonesticks2ndPositionDefault,
                           GlobalVariables::Bonesticks3rdPositionDefault, GlobalVariables::Bonesticks4thPositionDefault};
  const auto p = static_cast<std::size_t>(std::clamp(place, 0, 3));
  return GlobalVariables::TryGetValue(*tables[p], level).value_or(defaults[p]);
}

int HUD_GameOverPanel::PlaceElo(int place) {
  const int elo[4] = {GlobalVariables::ELO_FirstPosition, GlobalVariables::ELO_SecondPosition,
                      GlobalVariables::ELO_ThirdPosition, GlobalVariables::ELO_FourthPosition};
  return elo[std::clamp(place, 0, 3)];
}

int HUD_GameOverPanel::DailyLimit(int level) {
  return GlobalVariables::TryGetValue(GlobalVariables::BonesticksDailyLimit, level)
      .value_or(GlobalVariables::BonesticksDailyLimitDefault);
}

// Zero gets a plus sign too, matching the "+0" the pop-up starts with.
std::string HUD_GameOverPanel::SignedText(int value) {
  return value >= 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string HUD_GameOverPanel::CrownTimerText(Zelvo::TimeSpan remaining) { return CountdownText(remaining); }

void HUD_GameOverPanel::UpdateCrownTimer() {
  engine::Text* label = crownTimerText.Get();
  // Runs every frame from Update, so it stops early while the label is hidden.
  if (!label || !label->gameObject()->activeInHierarchy()) return;
  const Data::GameData* record = Record();
  const Net::GameSparksManager* online = MatchOnline::Manager();
  if (!record || !online || _playerToZoomID < 0 ||
      static_cast<std::size_t>(record->SelectedDog) >= record->DogsData.size())
    return;
  // The next crown is due at the midnight after the last gift, not 24 hours after it: a gift at
  // 15:20 leaves two hours when the server's clock reads 22:00. The server's time is used, so the
  // device's clock has no effect on the countdown.
  const Zelvo::DateTime next =
      record->DogsData[static_cast<std::size_t>(record->SelectedDog)].lastGiftTime.Date().AddHours(24);
  const std::string text = CrownTimerText(next - online->ServerTimeNow());
  // An empty text leaves the last countdown on the label.
  if (!text.empty()) label->text = text;
}

// Prepares the pop-up for the player's place and decides whether to offer an ad. A tutorial ends
// here after showing its buttons; otherwise PopUp_Coroutine takes over for the pay.
engine::Routine HUD_GameOverPanel::ShowPopUp() {
  popUpStarted_ = true;
  co_await engine::WaitForSeconds{timeToShowPopUp};
  const int place = PlayerPlace();
  if (engine::Image* medal = popupPosition.Get()) medal->sprite = spriteMedalsSmall[static_cast<std::size_t>(place)];
  SetText(softCoinsText, "+0");
  SetText(victoryPointsText, "+0");
  Data::GameData* record = Record();
  const bool gift = record && record->IsGiftEnabled();
  // The crowns are shown and hidden through their shared parent, found from the first crown; it
  // stays null when there are no crowns.
  engine::GameObject* crowns = !crownImages.empty() && crownImages[0] ? crownImages[0]->transform()->parent()
                                                                          ? crownImages[0]->transform()->parent()->gameObject()
                                                                          : nullptr
                                                                    : nullptr;
  if (tutorial_) {
    // A tutorial match books nothing (the backend has no match for it): the
    // place alone, with no bones, rating, crowns or ad, and no count of the
    // day's gains or of the results screens before the next ad.
    for (const auto* label : {&softCoinsText, &victoryPointsText, &crownText, &crownTimerText})
      if (engine::Text* text = label->Get()) text->gameObject()->SetActive(false);
    if (crowns) crowns->SetActive(false);
    if (engine::GameObject* ad = adsButton.Get()) ad->SetActive(false);
    if (PanelFade* panel = popup.Get()) panel->gameObject()->SetActive(true);
    co_await engine::WaitForSeconds{0.5f};
    if (engine::GameObject* buttons = popupButtons.Get()) buttons->SetActive(true);
    co_return;
  }
  // Either the crowns or the countdown to the next one is visible. Without a record the countdown
  // label is the one left on.
  if (engine::Text* timerLabel = crownTimerText.Get()) timerLabel->gameObject()->SetActive(!gift);
  if (crowns) crowns->SetActive(gift);
  if (gift) {
    const auto dog = static_cast<std::size_t>(_playerToZoomID);
    // A negative breed number turns into a huge index in the cast, so the size test catches it and
    // the victories read 0.
    const int victories = dog < record->DogsData.size() ? record->DogsData[dog].victories : 0;
    // The crowns already won keep their colours: with one victory, crown 0 stays and the rest turn
    // grey.
    for (std::size_t i = 0; i < crownImages.size(); ++i)
      if (engine::Image* crown = crownImages[i].Get(); crown && static_cast<int>(i) >= victories)
        crown->SetMaterial(grayScaleMaterial);
  }
  if (record) {
    // An ad is offered when the counter has run out and the day's gains are still under the
    // default limit; the next counter is then drawn, with the maximum included.
    if (record->GamesForGameplayRewarded <= 0 &&
        record->bonesticksGainsToday < GlobalVariables::BonesticksDailyLimitDefault) {
      matchWithRewardedAd = true;
      if (engine::GameObject* ad = adsButton.Get()) ad->SetActive(true);
      record->GamesForGameplayRewarded =
          engine::Random::Range(Remote::rewarded_EndGame_Count_Min, Remote::rewarded_EndGame_Count_Max + 1);
    } else {
      // Also reached when the counter has run out but the gains are too high. It then drops below
      // 0, which still passes the test in a later match.
      record->GamesForGameplayRewarded -= 1;
    }
  }
  if (PanelFade* panel = popup.Get()) panel->gameObject()->SetActive(true);
  StartRoutine(PopUp_Coroutine());
}

engine::Routine HUD_GameOverPanel::PopUp_Coroutine() {
  // The answer may come before or after the pay below; RefreshDailyBonestickTime handles both
  // through paid_.
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    online->Get_Time(Callback<Zelvo::DateTime>::Bind<&HUD_GameOverPanel::RefreshDailyBonestickTime>(this));
  const int place = PlayerPlace();
  Data::GameData* record = Record();
  if (place == 0 && record && record->IsGiftEnabled()) {
    const auto dog = static_cast<std::size_t>(_playerToZoomID);
    const int victories = dog < record->DogsData.size() ? record->DogsData[dog].victories : 0;
    // The number of victories is also the index of the next crown to win: with one victory, crown
    // 1 shrinks from five times its size to normal.
    if (victories >= 0 && victories < static_cast<int>(crownImages.size()))
      if (engine::Image* crown = crownImages[static_cast<std::size_t>(victories)].Get())
        StartRoutine(CrownBounceAnim(crown->transform(), 5, 1, 1));
    SetPersistent(BlackBoardVariables::MatchFirstPlace, true);
  }
  co_await engine::WaitForSeconds{2};
  // Fetched again because the wait may have outlived the earlier pointer.
  record = Record();
  const int level = EvaluatePlayerLevel(record ? record->EloPoints : 0);
  const int limit = DailyLimit(level);
  const int base = PlaceBones(place, level);
  const int elo = PlaceElo(place);
  SetText(crownText, place == 0 ? "+1" : "+0");
  const int gains = record ? record->bonesticksGainsToday : 0;
  // The pay is cut to what the daily limit leaves: 5 extra and 20 for the place, with a limit of
  // 100 and 90 gained, pays 10. If the gains already exceed the limit, it is 0 and not negative.
  finalSoftCoins = std::max(0, std::min(_extraBones + base, limit - gains));
  // Counted before the backend has answered; PayAnswered corrects it if the answer differs.
  if (record) record->bonesticksGainsToday += finalSoftCoins;
  paid_ = true;
  if (Net::GameSparksManager* online = MatchOnline::Manager()) {
    // Raised before the request goes out, so an answer that comes back at once finds the claim
    // counted.
    ++claimsOut_;
    online->Grant_MatchPay(finalSoftCoins, online->SessionInfo().GetMatchID(),
                           Zelvo::Callback<std::optional<int>>::Bind<&HUD_GameOverPanel::PayAnswered>(this));
  }
  if (finalSoftCoins > 0) SetPersistent(BlackBoardVariables::MatchPlayed, true);
  auto show = [this](int bones, int rating) {
    SetText(softCoinsText, SignedText(bones));
    SetText(victoryPointsText, SignedText(rating));
    if (engine::Text* label = victoryPointsText.Get())
      label->color = rating < 0 ? engine::Color{1, 0, 0, 1} : engine::Color{1, 1, 1, 1};
  };
  float t = 0;
  while (t < 1) {
    // Casting cuts off the fraction, so the labels count up in whole numbers. finalSoftCoins is
    // read each frame, and a correction from PayAnswered shows at once.
    show(static_cast<int>(static_cast<float>(finalSoftCoins) * t), static_cast<int>(static_cast<float>(elo) * t));
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
  }
  // The loop ends before the full value has been drawn, so the exact figures are set here.
  show(finalSoftCoins, elo);
  co_await engine::WaitForSeconds{0.5f};
  if (engine::GameObject* buttons = popupButtons.Get()) buttons->SetActive(true);
}

engine::Routine HUD_GameOverPanel::CrownBounceAnim(engine::Ref<engine::Transform> goToScale, float minScale,
                                                   float maxScale, float timeToScale) {
  auto scale = [&goToScale](float s) {
    if (engine::Transform* t = goToScale.Get()) {
      // Only x and y are scaled; z keeps its value.
      engine::Vector3 v = t->localScale();
      t->SetLocalScale({s, s, v.z});
    }
  };
  scale(minScale);
  // Takes the grey material off, so the newly won crown appears in its own colours as it shrinks.
  if (engine::Transform* t = goToScale.Get())
    if (engine::Image* crown = t->gameObject()->GetComponent<engine::Image>()) crown->SetMaterial(nullptr);
  const Zelvo::Easing::Back ease;
  float elapsed = 0;
  while (elapsed < timeToScale) {
    // A back ease-in first dips below 0, so the crown briefly grows beyond minScale before it
    // moves towards maxScale.
    scale(minScale + ease.EaseIn(elapsed / timeToScale) * (maxScale - minScale));
    elapsed += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
  }
  scale(maxScale);
}

void HUD_GameOverPanel::RefreshDailyBonestickTime(const Zelvo::DateTime& time) {
  Data::GameData* record = Record();
  if (!record) return;
  const Zelvo::DateTime day = time.Date();
  // Both sides are midnights once a day has been stored, so a second answer on the same day gives
  // 0 hours and leaves the gains alone.
  if ((day - record->lastDayBonesticks).TotalHours() < 24) return;
  record->lastDayBonesticks = day;
  // A reply after this match was paid starts the new day with that pay, so
  // the limit still counts it.
  record->bonesticksGainsToday = paid_ ? finalSoftCoins : 0;
}

// The pay shown is the one the backend answered: a refused pay was not
// recorded, and an accepted one may be less than this device counted (two
// dogs at one bonestick each count it; the relay books it once). The day's
// gains follow.
void HUD_GameOverPanel::PayAnswered(std::optional<int> paid) {
  --claimsOut_;
  payAccepted_ = paid.has_value();
  const int shown = paid.value_or(0);
  // The device's count was right, so the gains and the label already stand.
  if (paid && shown == finalSoftCoins) return;
  if (paid)
    engine::Log::Warning("HUD_GameOverPanel: the backend paid " + std::to_string(shown) + " bones for the match, not " +
                         std::to_string(finalSoftCoins));
  else
    engine::Log::Warning("HUD_GameOverPanel: the backend refused the match's pay of " +
                         std::to_string(finalSoftCoins) + " bones; nothing was paid");
  // Swaps the counted pay for the paid one: with 90 gained including a pay of 10, an answer of 4
  // gives 84 and a refusal gives 80. The floor of 0 covers gains that were reset in the meantime.
  if (Data::GameData* record = Record())
    record->bonesticksGainsToday = std::max(0, record->bonesticksGainsToday - finalSoftCoins + shown);
  finalSoftCoins = shown;
  SetText(softCoinsText, SignedText(shown));
}

void HUD_GameOverPanel::AdBonusAnswered(bool accepted) {
  --claimsOut_;
  if (accepted) return;
  engine::Log::Warning("HUD_GameOverPanel: the backend refused the ad's bonus of " + std::to_string(adBonus_) +
                       " bones; nothing was paid");
  // Takes back exactly what RewardedAdClosed had added to the day's gains when the ad ended.
  if (Data::GameData* record = Record())
    record->bonesticksGainsToday = std::max(0, record->bonesticksGainsToday - adBonus_);
}

void HUD_GameOverPanel::PlaceAnswered(bool accepted) {
  --claimsOut_;
  placeAccepted_ = accepted;
  if (!accepted)
    engine::Log::Warning("HUD_GameOverPanel: the backend refused the match's place " +
                         std::to_string(_playerPosition + 1) + "; it was not booked");
}

void HUD_GameOverPanel::VictoryAnswered(bool accepted) {
  --claimsOut_;
  if (!accepted) engine::Log::Warning("HUD_GameOverPanel: the backend refused the dog's victory; it was not booked");
}

// Plays a loaded rewarded ad and leaves the closing to RewardedAdClosed. With none loaded it asks
// for one to be loaded and closes the pop-up without a bonus.
void HUD_GameOverPanel::Btn_WatchAdd() {
  Zelvo::Ads::AdsManager* ads = Comp::MainGame::adsManager;
  Zelvo::Ads::AdMobProvider* admob = ads ? ads->GetAdMobProvider() : nullptr;
  if (admob && admob->IsRewardedAdLoaded()) {
    // The flag keeps a second press from adding the listener twice. Listening starts before the ad
    // plays, so its end cannot be missed.
    if (!listeningRewarded_) {
      listeningRewarded_ = true;
      Notifications<bool>::AddListener(Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
                                       Callback<bool>::Bind<&HUD_GameOverPanel::RewardedAdClosed>(this));
    }
    admob->PlayRewardedAd();
    return;
  }
  if (admob) admob->LoadRewardedAd();
  OnPopUpClose(false);
}

void HUD_GameOverPanel::RewardedAdClosed(bool completed) {
  if (completed) {
    rewardedAdSeen = true;
    // The bonus comes on top of the pay already booked: 10 bones and a multiplier of 2 add 20.
    const int bonus = finalSoftCoins * Remote::rewardedAdMultiplierGameplay;
    if (Data::GameData* record = Record()) record->bonesticksGainsToday += bonus;
    if (Net::GameSparksManager* online = MatchOnline::Manager()) {
      ++claimsOut_;
      // Kept so that a refusal can take the same amount back.
      adBonus_ = bonus;
      online->Grant_SoftCoins(bonus + _extraBones,
                              Zelvo::Callback<bool>::Bind<&HUD_GameOverPanel::AdBonusAnswered>(this));
    }
  }
  // Stops listening whether or not the ad was watched to its end, so a later rewarded ad does not
  // close this panel again.
  if (listeningRewarded_) {
    listeningRewarded_ = false;
    Notifications<bool>::RemoveListener(Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
                                        Callback<bool>::Bind<&HUD_GameOverPanel::RewardedAdClosed>(this));
  }
  // Passing false keeps an interstitial from following the rewarded ad.
  OnPopUpClose(false);
}

// Hides the results and then leaves, either directly or after an interstitial. When one plays,
// CloseEndGamePanel waits for InterstitialClosed.
void HUD_GameOverPanel::OnPopUpClose(bool withInterstitialAdd) {
  popupClosed = true;
  for (const auto& canvas : playerCanvas)
    if (engine::GameObject* c = canvas.Get()) c->SetActive(false);
  if (PanelFade* panel = popup.Get()) panel->Disable();
  Zelvo::Ads::AdsManager* ads = Comp::MainGame::adsManager;
  Zelvo::Ads::AdMobProvider* admob = ads ? ads->GetAdMobProvider() : nullptr;
  const Data::GameData* record = Record();
  if (withInterstitialAdd && record && Zelvo::Game::Instance() && admob && admob->IsAdLoaded()) {
    auto& board = Zelvo::Game::Blackboard();
    const auto key = BlackBoardVariables::InterstitialTriggerCount;
    // An interstitial is due once the record's count reaches the stored trigger. A new trigger is
    // then drawn and the count starts over, before the ad plays.
    if (record->InterstitialCount >= board.GetVariable<int>(key, true)) {
      board.SetVariable(key, engine::Random::Range(Remote::interstitial_Count_Min, Remote::interstitial_Count_Max),
                        true);
      Record()->InterstitialCount = 0;
      if (!listeningInterstitial_) {
        listeningInterstitial_ = true;
        Notifications<bool>::AddListener(Zelvo::Ads::AdsManager::Event_AdCompleted,
                                         Callback<bool>::Bind<&HUD_GameOverPanel::InterstitialClosed>(this));
      }
      admob->PlayAd();
      return;
    }
  }
  CloseEndGamePanel(_playerToZoom);
}

void HUD_GameOverPanel::InterstitialClosed(bool) {
  if (listeningInterstitial_) {
    listeningInterstitial_ = false;
    Notifications<bool>::RemoveListener(Zelvo::Ads::AdsManager::Event_AdCompleted,
                                        Callback<bool>::Bind<&HUD_GameOverPanel::InterstitialClosed>(this));
  }
  // The match is booked however the ad ended; its result is not looked at.
  CloseEndGamePanel(_playerToZoom);
}

// Books the finished match and leaves it. The place goes to the backend, the local record and the
// analytics, then the record is saved and the scene's sounds stop; Exit comes last because it logs
// out of the match.
void HUD_GameOverPanel::CloseEndGamePanel(int player) {
  if (closed_) return;  // booked once, whatever calls again
  closed_ = true;
  const int slot = std::clamp(player, 0, 3);
  // Stored from 0, while place below counts from 1, as the backend, the record and the analytics
  // receive it.
  _playerPosition = _customOrder.size() == 4 ? std::max(0, GetPlayerPosition(_customOrder[static_cast<std::size_t>(slot)])) : 3;
  const int place = _playerPosition + 1;
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (online) {
    ++claimsOut_;
    online->AddLastMatchPosition(place, Zelvo::Callback<bool>::Bind<&HUD_GameOverPanel::PlaceAnswered>(this));
  }
  Data::GameData* record = Record();
  const int selected = record ? record->SelectedDog : 0;
  if (record) {
    record->LastMatchesPositions.push_back(place);
    // The record holds the last five places; the oldest drops out when a sixth is added.
    if (record->LastMatchesPositions.size() > 5) record->LastMatchesPositions.erase(record->LastMatchesPositions.begin());
    record->LastMatchDate = Zelvo::DateTime::UtcNow();
  }
  const std::string dogName = DogName(dogList.get(), selected);
  {
    auto end = std::make_unique<Analytics_Events::Match_End>();
    end->SetDog_Name(dogName);
    end->SetPosition(place);
    MatchAnalytics::Report(std::move(end));
  }
  // Reported for an offered ad even if it was not watched; the event carries which of the two it
  // was.
  if (matchWithRewardedAd) {
    auto rewarded = std::make_unique<Analytics_Events::Match_Rewarded>();
    rewarded->SetWatched(rewardedAdSeen);
    rewarded->SetBonesticks(0);
    MatchAnalytics::Report(std::move(rewarded));
  }
  if (Zelvo::Game::Instance()) {
    auto& board = Zelvo::Game::Blackboard();
    const auto key = BlackBoardVariables::BlackBoard_Session_Matches_Completed;
    board.SetVariable(key, board.GetVariable<int>(key, true) + 1, true);
  }
  if (online) {
    // A win counts as a victory for the selected dog only while its gift is open.
    if (place == 1 && record && record->IsGiftEnabled()) {
      ++claimsOut_;
      online->AddVictory(selected, Zelvo::Callback<bool>::Bind<&HUD_GameOverPanel::VictoryAnswered>(this));
    }
    // The rating is sent as the distance from fourth place: with 30 for first and -10 for fourth,
    // a win grants 40. Fourth place would be 0, so nothing is sent.
    if (place < 4) online->Grant_ELO(PlaceElo(place - 1) - GlobalVariables::ELO_FourthPosition);
  }
  switch (place) {
    case 1: ReportPlace<Analytics_Events::Match_1st_Position, Analytics_Events::Match_Rewarded_1st_Position>(dogName, matchWithRewardedAd, rewardedAdSeen); break;
    case 2: ReportPlace<Analytics_Events::Match_2nd_Position, Analytics_Events::Match_Rewarded_2nd_Position>(dogName, matchWithRewardedAd, rewardedAdSeen); break;
    case 3: ReportPlace<Analytics_Events::Match_3rd_Position, Analytics_Events::Match_Rewarded_3rd_Position>(dogName, matchWithRewardedAd, rewardedAdSeen); break;
    default: ReportPlace<Analytics_Events::Match_4th_Position, Analytics_Events::Match_Rewarded_4th_Position>(dogName, matchWithRewardedAd, rewardedAdSeen); break;
  }
  // The bookings outlive the scene.
  if (Comp::MainGame::dataManager && !Comp::MainGame::dataManager->SaveGameData())
    engine::Log::Error("HUD_GameOverPanel: the match's bookings could not be saved");
  // Asked for after the bookings above have been sent.
  if (online) online->RefreshPlayerData({});
  StopFX(podiumClapping);
  StopFX(podiumFireworks);
  Exit();
}

void HUD_GameOverPanel::Exit() {
  if (LevelMatch* match = levelMatch.Get()) match->Logout();
}

// The tutorial's results are left for its end screen, which goes home; its
// scripter hears the event.
void HUD_GameOverPanel::CloseTutorialPanel() {
  // Reached without a tutorial, this only leaves the match: nothing is booked and no tutorial
  // event is sent.
  if (tutorialKind_ == Tutorial::None) {
    engine::Log::Warning("HUD_GameOverPanel::CloseTutorialPanel: not a tutorial's results; leaving the match");
    Exit();
    return;
  }
  // Also keeps Update from asking for the menu music once the celebration clip has run out.
  popupClosed = true;
  if (PanelFade* panel = popup.Get()) panel->Disable();
  if (tutorialKind_ == Tutorial::Gameplay)
    Notifications<>::Invoke(UsedEvents::GameplayTutorial_Finished);
  else
    Notifications<>::Invoke(UsedEvents::SkillTutorial_Finished);
}

namespace ResultsScreen {

// Builds the screen's objects and wires them into the panel. The root is returned inactive, so the
// caller can finish the setup before switching it on.
HUD_GameOverPanel* Build(const Options& options) {
  namespace tree = engine::tree;
  engine::GameObject* root = engine::GameObject::Create("GameOverPanel");
  root->SetActive(false);
  auto* panel = root->AddComponent<HUD_GameOverPanel>();
  panel->colorList = options.colours;
  panel->dogList = options.breeds;
  panel->levelMatch = options.match;
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* spot = tree::Child(nullptr, "Podium" + std::to_string(i));
    // The podiums stand 4 units apart and centred on x = 0: -6, -2, 2 and 6.
    spot->transform()->SetPosition({static_cast<float>(i) * 4 - 6, 0, 40});
    // Created before a dog can be added, because ModifyBarSize takes the first child as the block.
    tree::Child(spot, "Block")->transform()->SetLocalPosition({0, 2, 0});
    panel->podiums[i] = spot->AddComponent<HUD_GameOver_PodiumSpot>();
    engine::GameObject* labels = tree::Child(nullptr, "PlayerCanvas" + std::to_string(i));
    // Stays hidden until ShowResultsCoroutine reveals the slots one after another.
    labels->SetActive(false);
    panel->playerCanvas[i] = labels;
    panel->playerNames[i] = tree::Node<engine::Text>(labels, "Name");
    panel->playerScores[i] = tree::Node<engine::Text>(labels, "Score");
    panel->playerScorePanels[i] = tree::Node<engine::Image>(labels, "ScorePanel");
    engine::GameObject* medal = tree::Child(labels, "Medal");
    medal->SetActive(false);
    panel->medals[i] = medal->AddComponent<engine::Image>();
    panel->playerCameras[i] = tree::Node<engine::Camera>(nullptr, "PlayerCamera" + std::to_string(i));
  }
  panel->gameOverCamera = tree::Node<engine::Camera>(nullptr, "GameOverCamera");
  // This is the pose ZoomOutPlayer reads as the end of its pull back.
  panel->gameOverCamera->transform()->SetPosition({0, 6, 28});
  engine::GameObject* popup = tree::Panel(nullptr, "Popup");
  // The caller may supply its own fading panel; otherwise a plain HUD_PanelFade is added.
  panel->popup = options.popup ? options.popup(popup) : popup->AddComponent<HUD_PanelFade>();
  panel->popupPosition = tree::Node<engine::Image>(popup, "Place");
  panel->softCoinsText = tree::Node<engine::Text>(popup, "Bones");
  panel->victoryPointsText = tree::Node<engine::Text>(popup, "Elo");
  panel->crownText = tree::Node<engine::Text>(popup, "Crowns");
  panel->crownTimerText = tree::Node<engine::Text>(popup, "CrownTimer");
  engine::GameObject* crowns = tree::Child(popup, "CrownImages");
  // The three crowns need this common parent, since ShowPopUp switches them on and off through it.
  for (int i = 0; i < 3; ++i) panel->crownImages.push_back(tree::Node<engine::Image>(crowns, "Crown"));
  panel->popupButtons = tree::Child(popup, "Buttons");
  // Shown at the end of the pop-up's routine, once the figures have finished counting.
  panel->popupButtons->SetActive(false);
  panel->adsButton = tree::Child(popup, "AdButton");
  panel->adsButton->SetActive(false);
  return panel;
}

}  // namespace ResultsScreen
