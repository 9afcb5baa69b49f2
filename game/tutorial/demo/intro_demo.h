#pragma once
// The intro played by script against the backend in this process: a dog
// picked and adopted as a girl, a name with "<" refused and retyped as
// "Luna", the player name "Ann", confirmed, and on to the home scene. It
// prints each prompt's final text, the backend's requests and replies in
// order, the scene loaded, and a summary. The account and the record stay in
// the application-data folder, so what follows (the home) signs in to them.

#include <ostream>

namespace IntroDemo {

// The application-data folder's "intro-demo" subfolder, emptied: where
// --intro-demo plays, so that every run starts as a new player.
void UseFreshFolder();

// 0 when home was reached with the dog adopted; 1 otherwise (why is printed).
// Needs the game's root and "MainMenu" in the scene build.
int RunAndPrint(std::ostream& out);

}  // namespace IntroDemo
