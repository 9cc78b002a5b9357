// input: writes every key press and every mouse click it sees into the debug log (debuglog.txt in
// the game folder), with the frame it came in; Escape ends the game.

global int key = 0              // the last key pressed, as the engine reported it

SYSTEM_START:
    SYSTEM_CALL function=52 s1="input example: press keys, click, Escape ends"
    loop
        if $lastKeyDown != 0
            key = $lastKeyDown
            $lastKeyDown = 0                        // taken: the next press reports again
            SYSTEM_CALL function=52 s1="key " + str(key) + " at frame " + str($frameCounter)
        endif
        if $keyCounter1 == 1                        // the left button went down this frame
            SYSTEM_CALL function=52 s1="left click at " + str($mouseX) + "," + str($mouseY) + " at frame " + str($frameCounter)
        endif
        if $keyCounter2 == 1                        // the right button
            SYSTEM_CALL function=52 s1="right click at " + str($mouseX) + "," + str($mouseY) + " at frame " + str($frameCounter)
        endif
        if $keyCounter4 == 1                        // the wheel turned forward
            SYSTEM_CALL function=52 s1="wheel forward at frame " + str($frameCounter)
        endif
        if $keyCounter14 == 1                       // Escape
            SYSTEM_CALL function=52 s1="bye at frame " + str($frameCounter)
            EXIT
        endif
        WAIT frames=1
    endloop
