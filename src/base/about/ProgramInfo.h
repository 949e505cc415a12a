#pragma once

// Who makes Kestrix and on what terms, as the splash window and the About
// box show it.

namespace kestrix::ProgramInfo {

inline constexpr char kProductName[] = "Kestrix";
inline constexpr char kAuthor[] = "The Kestrix developers";
inline constexpr char kMailAddress[] = "kestrix@example.org";
inline constexpr char kHomePage[] = "https://kestrix.example.org/";
inline constexpr char kTermsOfUse[] =
    "Kestrix is free software: use it, copy it and share it freely. It comes with no warranty.";

} // namespace kestrix::ProgramInfo
