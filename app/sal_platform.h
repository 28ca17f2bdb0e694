// The application support layer's platform hooks: the reboot and the hand-
// over of the serial console to the product's entry console.
#pragma once

void sal_reboot();
void sal_platform_shell();
