#pragma once
// What a match participant's wiring asks of two neighbours that other parts
// of the game build: the computer dogs' controller and the name tag over a
// dog. Each is found on the dog through its face, so the participant needs
// neither to be there (a dog without a controller simply stands).

#include <string>
#include <vector>

// The computer dogs' controller (a PlayerInput on the dog).
class MatchAIControl {
 public:
  virtual ~MatchAIControl() = default;
  // This client runs the rival from the start of the match.
  virtual void SetFirstOwner(int playerID) = 0;
  // The relay handed the rival to this client during the match.
  virtual void SetOwnership() = 0;
  // The relay gave the rival back to another client: this one stops driving it.
  virtual void ReleaseOwnership() = 0;
};

// The name tag over a dog.
class MatchNameTag {
 public:
  virtual ~MatchNameTag() = default;
  virtual void SetAsPlayer() = 0;
  virtual void SetELO(int elo, const std::vector<int>& recentPositions, const std::string& countryCode) = 0;
};
