// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "game/frontend/frontend.h"
#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/scoreboard/scoreboard.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"
#include "platform/host.h"

namespace vex {

namespace {

using platform::PutAction;
using platform::SpriteImage;

// Shows the attract screen: texts first, then five animated phases that poll the keys and the
// mouse after each step. A phase returns true as soon as a game is chosen, and showAttractScreen
// then leaves with the lives, scores and player count that pollAttractInput has set. If all phases
// run out, it sets up a one-life demo game with the sound off instead. Moving images are mostly
// erased by a second XOR, so each step must start with the very image and place the step before it
// left.
void xorAt(int x, int y, const SpriteImage& image) {
    pc().putImage(x, y, image, PutAction::Xor);
}
void overwriteAt(int x, int y, const SpriteImage& image) {
    pc().putImage(x, y, image, PutAction::Overwrite);
}

// One poll of the keys and the mouse; true when a game was chosen and the screen must end.
bool startWasChosen() {
    // The poll clears startChosen first, so a choice from an earlier game cannot end the screen.
    pollAttractInput();
    return gs.startChosen == 1;
}

bool even(int value) {
    return value % 2 == 0;
}

void drawAttractTexts() {
    const SpriteSet& im = gs.images;
    pc().textColour(gs.labelColour);
    printAt(1, 1, "SCORE=", true);
    printAt(1, 29, "SCORE=", true);
    pc().textColour(gs.highScoreColour);
    printAt(1, 15, "HIGH=", true);
    pc().textColour(gs.tableColour);
    printAt(12, 18, "=? MYSTERY", true);
    printAt(14, 18, "=30 POINTS", true);
    printAt(16, 18, "=20 POINTS", true);
    printAt(18, 18, "=10 POINTS", true);
    overwriteAt(109, 86, im.mysteryShipImage);
    overwriteAt(110, 103, im.alien30A);
    overwriteAt(110, 119, im.alien20A);
    overwriteAt(110, 135, im.alien10A);
    pc().textColour(gs.promptColour);
    printAt(22, 7, "PPRESS (1) OR (2) PLAYERS", true);
    pc().textColour(gs.quitHintColour);
    printAt(24, 14, "ESC TO QUIT", false);
    pc().textColour(gs.creditColour);
    printAt(5, 10, "BY - THE VEXARON TEAM", true);
    if (gs.adapterChoice > 0) pc().textColour(14);
    // The title's last letter stands in column 24.
    printAt(8, 25 - static_cast<int>(gs.titleText.size()), gs.titleText, false);
    if (gs.highScore > 0) {
        pc().textColour(gs.highScoreColour);
        pc().locate(1, 20);
        pc().printUsing6(gs.highScore);
    }
}

// Phase 1: the 10-point alien marches along the top and bombs the prompt's doubled letter.
bool marchAcrossTop() {
    const SpriteSet& im = gs.images;
    // The step of 3 from 301 lands exactly on 43, where the bomb falls, and ends at 7 with the
    // last alien drawn at x 4, the place erased after the loop.
    for (gs.demoX = 301; gs.demoX >= 7; gs.demoX -= 3) {
        if (gs.frameFlag == 1) {
            xorAt(gs.demoX, 15, im.alien10A);
            xorAt(gs.demoX - 3, 15, im.alien10B);
        } else {
            xorAt(gs.demoX, 15, im.alien10B);
            xorAt(gs.demoX - 3, 15, im.alien10A);
        }
        if (gs.demoX == 43) {
            // Offset 6 right of and 10 below the alien at (43, 15), as in dropBomb. The alien
            // stands still while the bomb falls.
            xorAt(49, 25, im.bombImage);
            for (int y = 25; y <= 165; y += 2) {
                xorAt(49, y, im.bombImage);
                xorAt(49, y + 2, im.bombImage);
                delaySeconds(0.03f);
                if (startWasChosen()) return true;
            }
            // The loop's last step, y 165, left the bomb drawn at 167.
            xorAt(49, 167, im.bombImage);
            // Blanks the first of the two Ps, so the prompt now reads PRESS.
            printAt(22, 7, " ", false);
        }
        delaySeconds(0.09f);
        if (startWasChosen()) return true;
        gs.frameFlag = static_cast<i16>(-gs.frameFlag);
    }
    overwriteAt(4, 15, im.alienEraseBlock);
    delaySeconds(1.1f);
    return false;
}

// Phase 2: the 30-point alien comes in from the right and stops beside the title.
bool secondAlienArrives() {
    const SpriteSet& im = gs.images;
    xorAt(299, 55, im.alien30A);
    for (gs.demoX = 299; gs.demoX >= 197; gs.demoX -= 3) {
        delaySeconds(0.1f);
        // A step of 3 flips the parity of demoX, which therefore serves as the frame flag. At 299
        // the odd branch erases the 30A drawn above and puts 30B at 296; the even branch then
        // erases that one. The phase ends with 30B at 194.
        if (even(gs.demoX)) {
            xorAt(gs.demoX, 55, im.alien30B);
            xorAt(gs.demoX - 3, 55, im.alien30A);
        } else {
            xorAt(gs.demoX, 55, im.alien30A);
            xorAt(gs.demoX - 3, 55, im.alien30B);
        }
        if (startWasChosen()) return true;
    }
    return false;
}

// Phase 3: it drags the upside-down letter to the right edge.
bool dragLetterAway() {
    const SpriteSet& im = gs.images;
    for (gs.demoX = 187; gs.demoX <= 289; gs.demoX += 3) {
        delaySeconds(0.1f);
        // The letter moves by 1 and by 5 pixels in turn while the alien moves by 3. At 187 it goes
        // from 184 to 185, at 190 from 185 to 190, at 193 on to 191; each branch erases where the
        // other one drew.
        if (even(gs.demoX)) {
            xorAt(gs.demoX - 5, 56, im.flippedLetterImage);
            xorAt(gs.demoX + 7, 55, im.alien30A);
            overwriteAt(gs.demoX + 10, 55, im.alien30B);
            overwriteAt(gs.demoX, 56, im.flippedLetterImage);
        } else {
            xorAt(gs.demoX - 3, 56, im.flippedLetterImage);
            xorAt(gs.demoX + 7, 55, im.alien30B);
            overwriteAt(gs.demoX + 10, 55, im.alien30A);
            overwriteAt(gs.demoX - 2, 56, im.flippedLetterImage);
        }
        if (startWasChosen()) return true;
    }
    overwriteAt(299, 55, im.alienEraseBlock);
    overwriteAt(299, 55, im.alien30A);
    xorAt(287, 56, im.letterImage);
    return false;
}

// Phase 4: it pushes the right letter back into the title.
bool pushLetterBack() {
    const SpriteSet& im = gs.images;
    for (gs.demoX = 299; gs.demoX >= 197; gs.demoX -= 3) {
        delaySeconds(0.1f);
        // The same uneven steps, leftward: at 296 the letter goes from 286 to 281, at 293 to 280.
        // The last step, 197, puts it at 184, its old place in the title.
        if (even(gs.demoX)) {
            xorAt(gs.demoX, 55, im.alien30B);
            xorAt(gs.demoX - 10, 56, im.letterImage);
            overwriteAt(gs.demoX - 3, 55, im.alien30A);
            overwriteAt(gs.demoX - 15, 56, im.letterImage);
        } else {
            xorAt(gs.demoX, 55, im.alien30A);
            xorAt(gs.demoX - 12, 56, im.letterImage);
            overwriteAt(gs.demoX - 3, 55, im.alien30B);
            overwriteAt(gs.demoX - 13, 56, im.letterImage);
        }
        if (startWasChosen()) return true;
    }
    return false;
}

// Phase 5: the alien leaves to the right.
bool secondAlienLeaves() {
    const SpriteSet& im = gs.images;
    // Starts at 194, where the phase before left 30B, and ends with 30B at 302, which the caller
    // erases.
    for (gs.demoX = 194; gs.demoX <= 299; gs.demoX += 3) {
        delaySeconds(0.1f);
        if (even(gs.demoX)) {
            xorAt(gs.demoX, 55, im.alien30B);
            xorAt(gs.demoX + 3, 55, im.alien30A);
        } else {
            xorAt(gs.demoX, 55, im.alien30A);
            xorAt(gs.demoX + 3, 55, im.alien30B);
        }
        if (startWasChosen()) return true;
    }
    return false;
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

void showAttractScreen() {
    pc().disarmTimer();
    // Keys are read through readKey on this screen; the handler goes back in when a player chooses
    // a game.
    removeKeyboardHandler();
    flushBiosKeyboard();
    pc().randomize(pc().clock());
    // Tells the next setUpWave to fill both players' formations, and the first hand-over not to
    // change the player.
    gs.newGame = 1;

    drawAttractTexts();

    // Cuts the title's last letter out of the screen, so the texts must be drawn by now. With
    // 8-pixel characters, row 8, column 24 begins at x 184, y 56. The upside-down letter then
    // takes its place.
    gs.images.letterImage = pc().capture(184, 56, 190, 62);
    overwriteAt(184, 56, gs.images.flippedLetterImage);

    // setUpWave adds 15 before using it, so the first wave starts at 45.
    gs.waveStartY = 30;
    gs.bonusAwarded = 0;
    gs.waitingPlayer.bonusAwarded = 0;
    gs.currentPlayer = 1;
    gs.waveRestart = 0;
    gs.frameFlag = 1;

    // The first step of marchAcrossTop erases this image, which is why frameFlag has to be 1 by
    // now.
    xorAt(301, 15, gs.images.alien10A);

    // A chosen game leaves here at once, because the demo values below would overwrite its lives
    // and player count.
    if (marchAcrossTop()) return;
    if (secondAlienArrives()) return;
    if (dragLetterAway()) return;
    if (pushLetterBack()) return;
    if (secondAlienLeaves()) return;

    overwriteAt(302, 55, gs.images.alienEraseBlock);
    pc().sleep(1);
    gs.demoMode = 1;
    gs.livesLeft = 1;
    gs.playerCount = 1;
    // The player's own setting stays in savedSoundOn, from which a chosen game takes it back.
    gs.soundOn = 0;
    gs.score = 0;
}

void pollAttractInput() {
    gs.startChosen = 0;
    gs.lastKey = pc().readKey();
    readMouseChoice();
    if (gs.mousePresent == 1) {
        // A press that came just after readMouseChoice looked still counts.
        const int buttons = pc().mouseButtons();
        if (buttons == 1) gs.lastKey = "1";
        if (buttons == 2) gs.lastKey = "2";
    }
    if (gs.lastKey.empty()) return;

    if (gs.lastKey == gs.escKey) {
        pc().clearScreen();
        // Passes out through the endless loop in playGames, so no caller here has to test for
        // quitting.
        throw platform::ProgramExit{platform::ProgramExit::Reason::PlayerQuit, 0};
    }

    if (gs.lastKey == "1" || gs.lastKey == "2") {
        gs.startChosen = 1;
        gs.livesLeft = gs.livesPerGame;
        // Set for a one-player game too, though only a hand-over brings these lives into play.
        gs.waitingPlayer.livesLeft = gs.livesLeft;
        gs.demoMode = 0;
        gs.score = 0;
        gs.waitingPlayer.score = 0;
        gs.soundOn = gs.savedSoundOn;
        showScore();
        gs.playerCount = gs.lastKey == "1" ? 1 : 2;
        installKeyboardHandler();
        return;
    }

    if (upperCase(gs.lastKey) == "B") {
        // Steps through 0 to 15 and back to 0. With an adapterChoice other than 0 or 1 the index
        // still moves on, but no colour is set.
        ++gs.backgroundIndex;
        if (gs.backgroundIndex > 15) gs.backgroundIndex = 0;
        if (gs.adapterChoice == 1) {
            pc().textColour(14, gs.backgroundIndex);
        } else if (gs.adapterChoice == 0) {
            pc().textColour(gs.backgroundIndex);
        }
    }
}

}  // namespace vex
