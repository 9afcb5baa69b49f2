#pragma once
// The intro played by script against the backend in this process: a dog
// picked and adopted as a girl, a name with "<" refused and retyped as
// "Luna", the player name "Ann", confirmed, and on to the home scene. It
// prints each prompt's final text, the backend's requests and replies in
// order, the scene loaded, and a summary. The account and the record stay in
// the application-data folder, so what follows (the home) signs in to them.

#include <functional>
#include <ostream>

class Tutorial_Intro;

namespace IntroDemo {

// The application-data folder's "intro-demo" subfolder, emptied: where
// --intro-demo plays, so that every run starts as a new player.
void UseFreshFolder();

// 0 when home was reached with the dog adopted; 1 otherwise (why is printed).
// Needs the game's root and "MainMenu" in the scene build.
int RunAndPrint(std::ostream& out);

// The same script on an intro scene the game itself loaded, on its own
// services: true once homeLoaded says the home scene came.
bool PlayIntro(Tutorial_Intro* intro, std::ostream& out, const std::function<bool()>& homeLoaded);

}  // namespace IntroDemo
