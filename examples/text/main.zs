// text: a message window with two lines of mixed one- and two-byte text, revealed one character
// every CHAR_FRAMES frames. Each character is drawn twice into the window picture: a dark outline
// (font slot 1, repeated around the glyph by the thickness 2) and a white-to-gold gradient fill
// (slot 0), both blended over the window. After the second line the window stays until it closes.

const CHAR_FRAMES = 2           // frames between two characters
const LEFT = 40                 // first column of the text in the window
const SIZE = 40                 // font size and glyph height, pixels

global str text = ""            // the line being revealed
global str ch = ""              // its current character
global int length = 0           // characters of the line
global int x = 0                // where the next character goes
global int y = 0
global int advance = 0
global int i = 0                // characters drawn of the line

SYSTEM_START:
    CG_LAYER name="bg" file="bg" priority=0
    CG_LAYER name="message" file="message" priority=30 x=40 y=500
    FONT_SET slot=1 faceName="WenQuanYi Zen Hei" size=SIZE glyphHeight=SIZE color=0x182030 gradient=0 blendOver=1
    FONT_SET faceName="WenQuanYi Zen Hei" size=SIZE glyphHeight=SIZE color=0xFFFFFF gradientColor=0xFFC860 gradient=1 blendOver=1
    text = "Aoi: 早上好, Ren! 今天天气很好。"
    y = 40
    call reveal
    text = "Ren: Let's go — 我们去公园吧!"
    y = 110
    call reveal
    loop
        WAIT frames=60
    endloop

// reveal: draws `text` at row y of the window, one character per CHAR_FRAMES frames.
reveal:
    VAR_INFO variable=text result=length length=1
    x = LEFT
    i = 0
    loop length
        i += 1
        VAR_OPERATE source=text destination=ch part=1 start=i count=1
        CG_IMAGE_OP source="message" fontSlot=1 drawText=1 value=2 text=ch x0=x y0=y
        CG_IMAGE_OP source="message" fontSlot=0 drawText=1 value=0 text=ch x0=x y0=y
        FONT_INFO result=advance textWidth=1 text=ch
        x += advance
        WAIT frames=CHAR_FRAMES
    endloop
    return
