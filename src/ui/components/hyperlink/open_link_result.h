#pragma once
// Results of opening a link: a value above kOpenLinkSuccessAbove means the
// link was handed to a program; the other values name the reason why not and
// each has its text in the link error message (ShowOpenLinkError).
constexpr int kOpenLinkSuccessAbove = 32;
// What a successful open answers.
constexpr int kOpenLinkOpened = 33;
// No program took the link.
constexpr int kOpenLinkNoProgram = 31;
// The target is not a web (http, https) or e-mail (mailto) link; nothing was
// handed to the desktop.
constexpr int kOpenLinkNotWebOrMail = 1;
// The user answered No when asked whether to open the link; callers show no
// error for it.
constexpr int kOpenLinkDeclined = -1;

constexpr bool OpenLinkSucceeded(int result)
{
    return result > kOpenLinkSuccessAbove;
}
