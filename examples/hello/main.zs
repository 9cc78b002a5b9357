// hello: the smallest game that does something. It counts to three, greets through a
// subroutine that writes into the debug log, stays a second on screen and ends.

global int greetings = 0                // defined when the game starts
const TIMES = 3

SYSTEM_START:
    var str who = "hello"               // defined when this script is loaded
    loop TIMES
        greetings += 1
        call greet(greetings, who)
    endloop
    if $resultInt[1] == TIMES
        SYSTEM_CALL function=52 s1="hello: done after " + greetings + " greetings"
    endif
    WAIT frames=60
    EXIT

// greet(int count, str text): writes "<text> <count>" into the debug log, returns count.
greet:
    SYSTEM_CALL function=52 s1=$paramStr[1] + " " + $paramInt[1]
    return $paramInt[1]
