// The text-screen switch for modules, beside the graphics one of
// facadegraphics.h. The host has one screen, so it only answers done.
#pragma once

extern "C" {
// RTNORM with a drawing open, else RTERROR.
int acedTextPage();
}
