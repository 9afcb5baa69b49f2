/*
 * Speeds up a charging dog and strings the dogs it comes near into a line behind it. Skill applies
 * the boost and starts two routines: EndTurboCharge counts the charge down by frames, takes the
 * boost back and sends the message, while CheckColisionOf looks for dogs at intervals and releases
 * the line when its own time runs out. They share per-player tables, which Initialization must
 * size first. In the matrix a row is a charger and a column a dog, a set cell barring that catch;
 * _heldBy names the charger whose line a dog is in.
 */
#include "game/match/skills/skill_replication_turbo_charge.h"

#include <algorithm>
#include <cstdio>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"

void SkillReplication_TurboCharge::Initialization() {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (!turboCharge) turboCharge = dynamic_cast<const Skill_TurboCharge*>(center->GetSkill(skillID));
  if (turboCharge) _speedOffset = turboCharge->speedBonus;
  const int n = PlayerCount();
  const auto size = static_cast<std::size_t>(n);
  _numberOfPlayers = n;
  // One flat table, row by row: with 4 players, charger 1 and dog 2 meet in cell 1 * 4 + 2 = 6.
  _dogAffectedMatrix.assign(size * size, 0);
  _lastDogAffected.assign(size, {});
  // A line with no dogs ends in the charger itself, so the first dog caught follows the charger.
  for (int i = 0; i < n; ++i) _lastDogAffected[static_cast<std::size_t>(i)] = Entry(center->playerTransform, i);
  _isWalking.assign(size, 0);
  _victimIDs.assign(size, {});
  _normalSpeed.assign(size, 0);
  _normalGrassSpeed.assign(size, 0);
  _heldBy.assign(size, -1);
  _chargeLeft.assign(size, 0);
  _catchLeft.assign(size, 0);
  _boosted.assign(size, 0);
  _catching.assign(size, 0);
}

// A set cell does not prove that j is in p's line: the whole column of a charging dog is set, its
// own row included. Numbers out of range give false.
bool SkillReplication_TurboCharge::InLine(int p, int j) const {
  return p >= 0 && j >= 0 && p < _numberOfPlayers && j < _numberOfPlayers &&
         _dogAffectedMatrix[static_cast<std::size_t>(p * _numberOfPlayers + j)] != 0;
}

engine::Transform* SkillReplication_TurboCharge::LastDogAffected(int p) const {
  return Entry(_lastDogAffected, p);
}

// Does nothing for a dog without LabradorParticles. Moving and idle have separate effects, so a
// change between them takes one start and one stop.
void SkillReplication_TurboCharge::Particles(int p, bool walking, bool start) {
  const SkillCenter* center = _skillCenter.Get();
  DogParticles* particles = center ? Entry(center->playerParticles, p) : nullptr;
  auto* labrador = particles ? particles->gameObject()->GetComponent<LabradorParticles>() : nullptr;
  if (!labrador) return;
  if (walking) {
    start ? labrador->SkillUnique() : labrador->StopSkillUnique();
  } else {
    start ? labrador->SkillUniqueIdle() : labrador->StopSkillUniqueIdle();
  }
}

void SkillReplication_TurboCharge::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  const SkillCenter* center = _skillCenter.Get();
  if (!center || playerID < 0 || playerID >= _numberOfPlayers) return;
  const auto i = static_cast<std::size_t>(playerID);
  const int use = CountUse(playerID);
  const float duration = turboCharge ? ::Skill::GetParamValue(PlayerLevel(playerID), turboCharge->minDuration,
                                                               turboCharge->maxDuration)
                                     : 0;
  // A second use while the charge runs only lengthens it.
  const bool boosted = _boosted[i] != 0;
  // The longer time wins: 1 s left and a new 3 s give 3 s, while 4 s left stay 4 s.
  _chargeLeft[i] = std::max(_chargeLeft[i], duration);
  _catchLeft[i] = std::max(_catchLeft[i], duration);
  if (!boosted) {
    PlayerMovement* movement = Entry(center->playerListMovement, playerID);
    DogAnimator* animator = Entry(center->playerListDogAnimator, playerID);
    const bool moving = movement && movement->IsMoving();
    _isWalking[i] = moving;
    if (moving && animator) animator->SetSkill_Unique_Loop(true);
    Particles(playerID, moving, true);
    if (movement) {
      movement->isCollisionWithPlayersActive = false;
      // Saved once per charge, before the bonus; saving again during a charge would record the
      // raised speed and leave the dog fast. Normal 5, grass 3 and a bonus of 2 give 7 on both
      // grounds, then 5 and 3 again at the end.
      _normalSpeed[i] = movement->speedMovement;
      _normalGrassSpeed[i] = movement->grassSpeedMovement;
      movement->speedMovement += _speedOffset;
      movement->grassSpeedMovement = movement->speedMovement;
    }
    if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) {
      glorp->PlayerCantPee();
      glorp->UsingSkillWichPee(true);
      const float r = glorp->glorpMovementRadius;
      glorp->ShowSkillMark({r, r, r}, glorp->particleSize);
    }
    // Set before the routine starts, since that runs at once up to its first wait. With a duration
    // of 0 it reaches its end there and clears the flag, which a later assignment would leave set.
    _boosted[i] = 1;
    StartRoutine(EndTurboCharge(playerID));
  }
  // The catch has its own flag because it counts in intervals and the charge in frames, so the two
  // can end at different moments. A fresh catch empties the victims; a lengthened one keeps its
  // list.
  if (!_catching[i]) {
    _victimIDs[i].clear();
    _catching[i] = 1;
    StartRoutine(CheckColisionOf(playerID, use));
  }
  engine::Log::Info("SkillReplication_TurboCharge: player " + std::to_string(playerID) + " charges");
}

std::string SkillReplication_TurboCharge::StateText() const {
  std::string text;
  char left[32];
  for (int p = 0; p < _numberOfPlayers; ++p) {
    const auto i = static_cast<std::size_t>(p);
    if (!_boosted[i] && !_catching[i]) continue;
    std::snprintf(left, sizeof left, "%.2f", static_cast<double>(_chargeLeft[i]));
    text += (text.empty() ? "" : "; ") + std::string("player ") + std::to_string(p) + " charging " + left + " s, line";
    bool any = false;
    // Victims stay listed after their release, so the holder decides who is still in line.
    for (int j : _victimIDs[i])
      if (_heldBy[static_cast<std::size_t>(j)] == p) {
        text += " " + std::to_string(j);
        any = true;
      }
    if (!any) text += " empty";
  }
  return text;
}

// Bars a dog from being caught, or opens it again. With three players and dog 2 held by charger 0,
// clearing column 2 resets rows 1 and 2 and leaves row 0 set.
void SkillReplication_TurboCharge::SetColumn(int column, bool value) {
  for (int row = 0; row < _numberOfPlayers; ++row) {
    // The line holding the dog keeps it.
    if (!value && row == _heldBy[static_cast<std::size_t>(column)]) continue;
    Matrix(row, column) = value;
  }
}

engine::Routine SkillReplication_TurboCharge::CheckColisionOf(int playerID, int use) {
  const auto i = static_cast<std::size_t>(playerID);
  // The column includes the charger's own row, which also keeps Near from picking the charger
  // itself.
  SetColumn(playerID, true);
  int step = 0;
  while (_catchLeft[i] > 0) {
    const Choice choice = AwaitChoice(playerID, use, step++);
    if (!ChoiceReady(choice)) {
      co_await engine::WaitUntil{[this, choice] { return ChoiceReady(choice); }};
      if (i >= _catchLeft.size()) co_return;  // a new match's tables
    }
    const std::vector<int> caught = TakeChoice(choice, [&](std::vector<int>& into) { Near(playerID, into); });
    for (const int j : caught) {
      // Without this a dog already in the line would have its immunity held twice and released
      // once.
      if (Matrix(playerID, j)) continue;
      StartEffect(playerID, j);
      _victimIDs[i].push_back(j);
      CheerCatch(playerID, j);
    }
    co_await engine::WaitForSeconds{_waitTimeBetweenLoops};
    if (i >= _catchLeft.size()) co_return;  // a new match's tables
    // Takes off the nominal interval, not the time measured, so the number of passes does not hang
    // on the frame rate: 1 s at intervals of 0.25 s makes 4 passes.
    _catchLeft[i] -= _waitTimeBetweenLoops;
  }
  _catchLeft[i] = 0;
  SetColumn(playerID, false);
  // Every dog of this charger's own line, whatever became of the matrix.
  for (int j : _victimIDs[i])
    if (_heldBy[static_cast<std::size_t>(j)] == playerID) EndEffect(playerID, j);
  _catching[i] = 0;
}

void SkillReplication_TurboCharge::Near(int playerID, std::vector<int>& into) const {
  into.clear();
  const SkillCenter* center = _skillCenter.Get();
  const engine::Transform* user = center ? Entry(center->playerTransform, playerID) : nullptr;
  for (int j = 0; user && j < _numberOfPlayers; ++j) {
    // Leaves out the charger itself, dogs already in its line and dogs that are catching for
    // themselves.
    if (_dogAffectedMatrix[static_cast<std::size_t>(playerID * _numberOfPlayers + j)]) continue;
    const engine::Transform* dog = Entry(center->playerTransform, j);
    if (!dog || !(engine::Vector3::Distance(user->position(), dog->position()) < _colisionRadius)) continue;
    if (DogAnimator* animator = Entry(center->playerListDogAnimator, j); animator && animator->CheckDogImmunity())
      continue;
    // StartEffect holds this immunity for a caught dog, which keeps it out of other lines.
    if (const PlayerSkills* skills = Entry(center->playerListSkill, j); skills && skills->Immunity()) continue;
    into.push_back(j);
  }
}

void SkillReplication_TurboCharge::StartEffect(int playerID, int j) {
  SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  Matrix(playerID, j) = 1;
  _heldBy[static_cast<std::size_t>(j)] = playerID;
  // Has to read the line's last dog before it is replaced below, or the dog would follow itself.
  // When charger 0 catches 2 and then 3, dog 2 follows 0 and dog 3 follows 2.
  if (PlayerMovement* movement = Entry(center->playerListMovement, j))
    movement->HitTurboChargeStart(LastDogAffected(playerID), _distanceBetweenDogs, _affectedDogLerpSpeed);
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, j)) glorp->PlayerCantPee();
  if (PlayerSkills* skills = Entry(center->playerListSkill, j)) skills->HoldImmunity();
  _lastDogAffected[static_cast<std::size_t>(playerID)] = Entry(center->playerTransform, j);
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, j)) animator->SetCharmedStart();
  if (DogParticles* particles = Entry(center->playerParticles, j)) particles->SkillTurboChargeCharmedStart();
}

void SkillReplication_TurboCharge::EndEffect(int playerID, int j) {
  SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  Matrix(playerID, j) = 0;
  _heldBy[static_cast<std::size_t>(j)] = -1;
  if (PlayerMovement* movement = Entry(center->playerListMovement, j))
    movement->HitTurboChargeEnd(center->gridGenerator.Get());
  // Nobody pees once the match is over.
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, j); glorp && !MatchIsOver()) glorp->PlayerCanPee();
  if (PlayerSkills* skills = Entry(center->playerListSkill, j)) skills->ReleaseImmunity();
  // The line is being dissolved, so its end goes back to the charger for the next catch.
  _lastDogAffected[static_cast<std::size_t>(playerID)] = Entry(center->playerTransform, playerID);
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, j)) animator->SetCharmedEnd();
  if (DogParticles* particles = Entry(center->playerParticles, j)) particles->SkillTurboChargeCharmedEnd();
}

engine::Routine SkillReplication_TurboCharge::EndTurboCharge(int playerID) {
  const auto i = static_cast<std::size_t>(playerID);
  while (_chargeLeft[i] > 0 && !MatchIsOver()) {
    const SkillCenter* center = _skillCenter.Get();
    const PlayerMovement* movement = center ? Entry(center->playerListMovement, playerID) : nullptr;
    DogAnimator* animator = center ? Entry(center->playerListDogAnimator, playerID) : nullptr;
    const bool moving = movement && movement->IsMoving();
    // Skill stored the first state, so effects switch only on a change: when the dog stops, the
    // idle effect starts and the walking one ends.
    if (moving != (_isWalking[i] != 0)) {
      _isWalking[i] = moving;
      if (animator) animator->SetSkill_Unique_Loop(moving);
      Particles(playerID, moving, true);
      Particles(playerID, !moving, false);
    }
    co_await engine::NextFrame{};
    if (i >= _chargeLeft.size()) co_return;  // a new match's tables
    _chargeLeft[i] -= engine::Time::DeltaTime();
  }
  _chargeLeft[i] = 0;
  _boosted[i] = 0;
  SkillCenter* center = _skillCenter.Get();
  if (!center) co_return;
  // Stops whichever effect is running, so it has to come before _isWalking is reset.
  Particles(playerID, _isWalking[i] != 0, false);
  if (_isWalking[i]) {
    _isWalking[i] = 0;
    if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->SetSkill_Unique_Loop(false);
  }
  if (PlayerMovement* movement = Entry(center->playerListMovement, playerID)) {
    movement->isCollisionWithPlayersActive = true;
    movement->speedMovement = _normalSpeed[i];
    movement->grassSpeedMovement = _normalGrassSpeed[i];
  }
  _normalSpeed[i] = _normalGrassSpeed[i] = 0;
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) {
    if (!MatchIsOver()) glorp->PlayerCanPee();
    glorp->UsingSkillWichPee(false);
    glorp->HideMark();
  }
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->DisableImmunity();
  // Names the dogs caught, whether or not they are still in line; an empty list sends nothing.
  SendMessage(playerID, _victimIDs[i]);
}
