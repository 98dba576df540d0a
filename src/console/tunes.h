// Tunes: the note table, the tune player and the game's tunes (the two start
// tunes and the fanfares of the highest rank titles).
//
// A tune is a text of pairs: a note letter, then its length in ticks as one
// decimal digit. "_" is a rest. Each note ends at a tick boundary, so every
// note after the first lasts exactly its number of ticks.
//
// The game's tunes are called by the round: the start tunes by the set-up,
// the fanfares by the result. The table and the player are theirs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct Note {
  char letter;
  std::uint16_t divisor;  // 1193182 / divisor Hz; 1 for the rest
};
using NoteTable = std::array<Note, 50>;

// The semitones from C3 to C7 (equal temperament, A4 = 440 Hz) and the rest.
// Octave 4 has the capital letters C D E F G A B with the sharps I J K L M,
// octave 5 the same in small letters, octave 3 runs from N to Y, octave 6
// from n to y, and z is C7.
// clang-format off
constexpr NoteTable noteTable = {{
  {'N', 9121}, {'O', 8609}, {'P', 8126}, {'Q', 7670}, {'R', 7240}, {'S', 6833},
  {'T', 6450}, {'U', 6088}, {'V', 5746}, {'W', 5424}, {'X', 5119}, {'Y', 4832},
  {'C', 4561}, {'I', 4305}, {'D', 4063}, {'J', 3835}, {'E', 3620}, {'F', 3417},
  {'K', 3225}, {'G', 3044}, {'L', 2873}, {'A', 2712}, {'M', 2560}, {'B', 2416},
  {'c', 2280}, {'i', 2152}, {'d', 2032}, {'j', 1918}, {'e', 1810}, {'f', 1708},
  {'k', 1612}, {'g', 1522}, {'l', 1437}, {'a', 1356}, {'m', 1280}, {'b', 1208},
  {'n', 1140}, {'o', 1076}, {'p', 1016}, {'q',  959}, {'r',  905}, {'s',  854},
  {'t',  806}, {'u',  761}, {'v',  718}, {'w',  678}, {'x',  640}, {'y',  604},
  {'z',  570},
  {'_',    1},
}};
// clang-format on

// The divisor of a note letter, or nothing when the letter is not in the table.
std::optional<std::uint16_t> noteDivisor(char letter);

// Plays a tune (at most its first 255 characters) to its end, or until Esc is
// pressed: Esc silences the speaker at once and is consumed, like every other
// key pressed meanwhile. A letter outside the table plays on at the previous
// pitch (in the first pair: as a rest). Does not look at the sound flag.
void playTune(std::string_view tune);

// The start signal's tune of a normal round and of a Grand-Prix round.
void startTune(bool soundOn);
void gpStartTune(bool soundOn);

// The fanfare a round's title score earns: none below 200, six tunes from
// 200 up, one for each of the six highest rank titles.
void playFanfare(bool soundOn, std::int16_t titleScore);
