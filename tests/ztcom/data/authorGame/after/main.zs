// After School: three friends, a week of choices, two routes and an ending chosen by affection.
// Dialogue goes to the debug log; a choice waits for the keys 1, 2 or 3.

const AOI = 0
const BEA = 1
const CHIKA = 2
const GOOD_ENDING = 6

global int affection[3] = 0
global str names[3] = {"Aoi", "Bea", "Chika"}
global str route = ""
var int picked = 0

SYSTEM_START:
    SYSTEM_CALL function=52 s1="== After School =="
    SYSTEM_CALL function=52 s1="A story of three friends and one week."
    goto PROLOGUE

say(str speaker, str text):
    SYSTEM_CALL function=52 s1=speaker + ": " + text
    return

// choose: lists the choices, waits for a key 1..n, writes the choice and returns it
choose(str prompt):
    SYSTEM_CALL function=52 s1="? " + prompt
    for picked = 1 to $paramStrCount - 1
        SYSTEM_CALL function=52 s1="  " + picked + ": " + $paramStr[picked + 1]
    endfor
    picked = 0
    loop
        if $lastKeyDown >= 49 and $lastKeyDown <= 47 + $paramStrCount
            picked = $lastKeyDown - 48
            $lastKeyDown = 0
            break
        endif
        WAIT frames=1
    endloop
    SYSTEM_CALL function=52 s1="> " + picked
    return picked

like(int who, int amount):
    affection[who] += amount
    SYSTEM_CALL function=52 s1="(" + names[who] + " +" + amount + ")"
    return

PROLOGUE:
    Me: "Monday. The gate is crowded again."
    Aoi: "Good morning! You look half asleep."
    Bea: "Morning. Did you read chapter four?"
    Chika: "Hey! Wait for me!"
    Me: "All three of them at once."
    menu "Who do you walk in with?"
        "Aoi" -> WALK_AOI
        "Bea" -> WALK_BEA
        "Chika" -> WALK_CHIKA
    endmenu
WALK_AOI:
    Aoi: "Let's go! I saved you a seat."
    Me: "She talks about her band all the way."
    call like(AOI, 2)
    goto LUNCH
WALK_BEA:
    Bea: "Chapter four. The quiz is today."
    Me: "We go through the notes together."
    call like(BEA, 2)
    goto LUNCH
WALK_CHIKA:
    Chika: "Race you to the door!"
    Me: "I lose, of course."
    call like(CHIKA, 2)
LUNCH:
    Me: "The bell. Lunch at last."
    Aoi: "The roof is open today."
    Bea: "The library is quiet."
    Chika: "The gym has bread rolls!"
    menu "Where do you eat?"
        "the roof" -> LUNCH_ROOF
        "the library" -> LUNCH_LIBRARY
        "the gym" -> LUNCH_GYM
    endmenu
LUNCH_ROOF:
    Aoi: "You came! Try my omelette."
    Me: "It is very sweet."
    call like(AOI, 1)
    goto AFTER_SCHOOL
LUNCH_LIBRARY:
    Bea: "Shh. Sit here."
    Me: "We eat in silence. It is nice."
    call like(BEA, 1)
    goto AFTER_SCHOOL
LUNCH_GYM:
    Chika: "Last two rolls! One is yours."
    Me: "She shares without a second thought."
    call like(CHIKA, 1)
AFTER_SCHOOL:
    Me: "After school. The sky turns orange."
    Bea: "The study club meets today."
    Chika: "Or come to the shops with me!"
    menu "Where do you go?"
        "the study club" -> CLUB
        "the shops" -> SHOPS
    endmenu
CLUB:
    Bea: "You actually came. Good."
    Me: "She explains the hard part twice."
    call like(BEA, 1)
    goto TUESDAY
SHOPS:
    Chika: "Look, matching key rings!"
    Me: "I buy the blue one."
    call like(CHIKA, 1)
TUESDAY:
    Me: "Tuesday. Rain all morning."
    Aoi: "My amp broke. The concert is on Friday."
    menu "What do you say?"
        "I can fix it" -> FIX_AMP
        "Borrow the school's" -> BORROW_AMP
    endmenu
FIX_AMP:
    Me: "A loose wire. Ten minutes with a soldering iron."
    Aoi: "You are a genius!"
    call like(AOI, 2)
    goto WEDNESDAY
BORROW_AMP:
    Aoi: "Good idea. I will ask the teacher."
    Me: "She runs off before I can help."
WEDNESDAY:
    Me: "Wednesday. Everyone gets ready for the festival."
    Aoi: "We rehearse in the music room."
    Bea: "The quiz cards will not write themselves."
    Chika: "Somebody has to paint the gate!"
    menu "Who do you help?"
        "Aoi" -> HELP_AOI
        "Bea" -> HELP_BEA
        "Chika" -> HELP_CHIKA
    endmenu
HELP_AOI:
    Aoi: "You can hold the music stand. Very important job."
    Me: "It is not. But she smiles every time she looks over."
    call like(AOI, 1)
    goto FESTIVAL
HELP_BEA:
    Bea: "Forty cards. Your handwriting is terrible."
    Me: "She rewrites half of them and hums while she does."
    call like(BEA, 1)
    goto FESTIVAL
HELP_CHIKA:
    Chika: "Red here, gold there. Don't drip!"
    Me: "We end up with more paint on us than on the gate."
    call like(CHIKA, 2)
FESTIVAL:
    Me: "Friday. The school festival."
    Aoi: "Come and hear us play!"
    Bea: "I run the quiz stand. I need a partner."
    menu "Who do you spend the festival with?"
        "Aoi" -> ROUTE_AOI
        "Bea" -> ROUTE_BEA
    endmenu
ROUTE_AOI:
    route = "aoi"
    SYSTEM_CALL function=52 s1="[route aoi]"
    Aoi: "Front row. Promise?"
    Me: "The hall is packed. The band is loud."
    menu "After the show:"
        "Give her flowers" -> AOI_FLOWERS
        "Say it was great" -> AOI_WORDS
    endmenu
AOI_FLOWERS:
    Aoi: "For me? Nobody ever..."
    call like(AOI, 2)
    goto AOI_NIGHT
AOI_WORDS:
    Aoi: "Really? You are not just saying that?"
    call like(AOI, 1)
AOI_NIGHT:
    Me: "The bonfire. Aoi sits down next to me."
    menu "Do you tell her?"
        "Tell her now" -> AOI_TELL
        "Wait for a better day" -> AOI_WAIT
    endmenu
AOI_TELL:
    Me: "I like you, Aoi."
    call like(AOI, 1)
    goto ENDING
AOI_WAIT:
    Me: "The words stay in my throat."
    goto ENDING

ROUTE_BEA:
    route = "bea"
    SYSTEM_CALL function=52 s1="[route bea]"
    Bea: "Read the questions. I keep the score."
    Me: "A first year answers everything."
    menu "The last question is too easy:"
        "Make it harder" -> BEA_HARD
        "Let him win" -> BEA_WIN
    endmenu
BEA_HARD:
    Bea: "Ha! He did not see that coming."
    call like(BEA, 2)
    goto BEA_NIGHT
BEA_WIN:
    Bea: "Kind of you. Too kind, maybe."
    call like(BEA, 1)
BEA_NIGHT:
    Me: "We count the tickets in the empty room."
    menu "Do you tell her?"
        "Tell her now" -> BEA_TELL
        "Wait for a better day" -> BEA_WAIT
    endmenu
BEA_TELL:
    Me: "I like you, Bea."
    call like(BEA, 1)
    goto ENDING
BEA_WAIT:
    Me: "I only say thank you."

// ENDING: the route's friend decides, by her affection
ENDING:
    Me: "The week is over."
    for picked = 0 to 2
        SYSTEM_CALL function=52 s1="  " + names[picked] + ": " + affection[picked]
    endfor
    picked = AOI
    if route == "bea"
        picked = BEA
    endif
    if affection[picked] >= GOOD_ENDING
        call say(names[picked], "Same time next week?")
        SYSTEM_CALL function=52 s1="ending: " + route + " good"
    else
        call say(names[picked], "See you around, I guess.")
        SYSTEM_CALL function=52 s1="ending: " + route + " normal"
    endif
    SYSTEM_CALL function=52 s1="== The End =="
    EXIT
