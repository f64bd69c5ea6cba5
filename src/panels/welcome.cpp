// The welcome message of every new simulation: how to leave the game.
#include "panels/welcome.h"

#include "machine/graphics.h"
#include "shell/services.h"
#include "sound/sound.h"

namespace {

struct WelcomeLine {
  int16_t y;
  const char* text;
};

// Each line fits the ten character cells of the box; the blanks centre them.
constexpr WelcomeLine kGreeting[] = {{214, "WELCOME TO"}, {224, "WILDBLAZE!"}};
constexpr WelcomeLine kAdvice[] = {{238, "USE CTRL Q"}, {248, "TO EXIT AT"}, {258, " ANY TIME"},
                                   {272, " USE STOP "}, {282, "BUTTON  TO"}, {292, "EXIT AFTER"},
                                   {302, " STARTING"}};

}  // namespace

void ShowWelcome() {
  HideMouse();
  SetColor(12);
  SetFillStyle(SolidFill, 15);
  Bar3D(0, 212, 86, 326, 0, true);
  SetColor(4);
  for (const WelcomeLine& line : kGreeting) OutTextXY(4, line.y, line.text);
  SetColor(8);
  for (const WelcomeLine& line : kAdvice) OutTextXY(4, line.y, line.text);
  ShowMouse();
  PlaySound("wel");
}
