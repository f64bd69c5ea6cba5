// Screenshots: the picture as a window shows it, and the files it is saved in.
#pragma once

#include <ctime>
#include <string>

#include "machine/video.h"
#include "session/png_writer.h"

// The composed frame (with the colours it is shown in) at the 4:3 of a monitor of the time,
// as wide as the mode: 640 x 350 becomes 640 x 480, each row of the picture blended from the
// two rows of the mode it falls between, as a window of that size filters it.
RgbImage FourByThree(const ComposedFrame& frame);

// "wildblaze-2026-12-18_21-04-05.png" for a picture taken at that local time.
std::string ScreenshotName(std::time_t when);

// Saves the picture as a PNG file in folder (made if need be) under ScreenshotName, a number
// added when a file of that name is there already. True and the file's path, or false and a
// line saying what went wrong.
bool SaveScreenshot(const RgbImage& picture, const std::string& folder, std::string& pathOrError);

// The last picture the machine showed, in the mode's own pixels and the colours they were shown
// in, as an indexed PNG at path: true, or false and one line naming path and the cause.
bool SaveLastScreen(const std::string& path, std::string& error);
// The same of the picture the monitor shows now (a replay held at a minute).
bool SaveScreenNow(const std::string& path, std::string& error);
