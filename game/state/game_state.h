// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/sprite_image.h"

namespace vex {

using i16 = std::int16_t;

// Arrays keep the game's 1-based numbering: element 0 is unused.
using ColumnArray = std::array<i16, 12>;               // [1..11]
using RowArray = std::array<i16, 6>;                   // [1..5]
using AlienGrid = std::array<std::array<i16, 6>, 12>;  // [column 1..11][row 1..5]

// The waiting player's copy of the per-player values in a two-player game.
struct PlayerContext {
    i16 livesLeft = 0;
    i16 score = 0;
    i16 bonusAwarded = 0;
    i16 killCount = 0;
    float shotCounter = 0.0f;
    i16 waveStartY = 0;
    i16 formationX = 0;
    i16 formationY = 0;
    i16 marchStep = 0;
    i16 rightwardStep = 0;
    i16 leftwardStep = 0;
    i16 leftColumn = 0;
    i16 rightColumn = 0;
    i16 topRow = 0;
    i16 bottomRow = 0;
    AlienGrid alienGrid{};
    ColumnArray columnCounts{};
    RowArray rowCounts{};
};

// The stored and built images of the chosen adapter.
struct SpriteSet {
    platform::SpriteImage alien10A, alien10B, alien20A, alien20B, alien30A, alien30B;
    platform::SpriteImage baseImage, shieldImage, mysteryShipImage, flippedLetterImage;
    platform::SpriteImage alienEraseBlock, missileImage, bombImage, alienExplosionImage,
        shotBurstImage;
    platform::SpriteImage letterImage;
};

// Every value that more than one part of the game reads or writes. One instance for the run.
struct GameState {
    // Formation
    i16 formationX = 0, formationY = 0;
    i16 prevFormationX = 0, prevFormationY = 0;
    i16 marchStep = 0, rightwardStep = 0, leftwardStep = 0;
    i16 leftColumn = 0, rightColumn = 0, topRow = 0, bottomRow = 0;
    i16 frameFlag = 0;
    i16 marchColumn = 0, marchRow = 0;
    i16 killCount = 0;
    i16 waveStartY = 0;
    i16 waveRestart = 0;
    i16 hitColumn = 0, hitRow = 0;
    ColumnArray columnOffsets{};
    RowArray rowOffsets{};
    AlienGrid alienGrid{};
    ColumnArray columnCounts{};
    RowArray rowCounts{};
    RowArray rowPoints{};

    // Base and missile
    i16 baseX = 0, prevBaseX = 0;
    i16 missileGone = 0;
    i16 missileX = 0, missileY = 0;
    float shotCounter = 0.0f;
    i16 demoWander = 0;
    i16 fragmentShift = 0;

    // Bombs
    ColumnArray bombX{}, bombY{}, bombActive{};
    i16 bombColumn = 0;

    // Mystery ship
    i16 shipFlying = 0;
    i16 shipX = 0;
    i16 shipStep = 0;
    i16 shipMoveToggle = 0;
    i16 shipPoints = 0;
    i16 shipTextColumn = 0;
    std::array<i16, 5> mysteryPoints{};  // [0..4]

    // Scores and lives
    i16 score = 0;
    i16 highScore = 0;
    i16 livesLeft = 0;
    i16 livesPerGame = 0;
    i16 bonusAwarded = 0;
    i16 blinkScore = 0;

    // Players and game
    i16 currentPlayer = 0;
    i16 playerCount = 0;
    i16 newGame = 0;
    i16 demoMode = 0;
    PlayerContext waitingPlayer{};
    std::array<std::array<platform::SpriteImage, 5>, 3> shieldStore{};  // [player 1..2][1..4]

    // Options and front end
    i16 soundOn = 0;
    i16 savedSoundOn = 0;
    i16 mousePresent = 0;
    i16 adapterChoice = 0;
    std::string speedLetter;
    i16 settingsFileOpen = 0;
    std::string lastKey;
    i16 startChosen = 0;
    i16 backgroundIndex = 0;
    i16 demoX = 0;
    float menuMotion = 0.0f;

    // Speed profile
    i16 marchStepSize = 0, cellDelay = 0, baseStep = 0, missileStep = 0, mouseSteps = 0;
    i16 bombVisits = 0, bombFallStep = 0, aimedDropOdds = 0, shipSpeed = 0;

    // Adapter colours
    i16 scoreColour = 0, highScoreColour = 0, labelColour = 0, tableColour = 0;
    i16 promptColour = 0, quitHintColour = 0, creditColour = 0, messageColour = 0;
    i16 livesColour = 0, missileColour = 0, bombColour = 0, explosionColour = 0;
    i16 shotBurstColour = 0, fragmentColourRange = 0;

    // Keyboard
    std::array<std::uint16_t, 70> keyboardHandlerCode{};
    platform::FarPointer savedKeyboardVector{};

    // Images
    SpriteSet images;

    // Texts set at start-up
    std::string escKey;
    std::string versionText;
    std::string titleText;
};

// The one GameState of the run.
extern GameState gs;

// The machine the game runs on. Bound once by the program (or by a test fixture).
platform::Machine& pc();
void bindMachine(platform::Machine* machine);

// The number given on the command line, read by applyHardwareProfile.
extern std::string commandLineText;

}  // namespace vex
