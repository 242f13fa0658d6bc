// Code that runs from fast RAM, compiled as ARM code.
#pragma once

void RamLogStart(int launchAltitudeCm);
