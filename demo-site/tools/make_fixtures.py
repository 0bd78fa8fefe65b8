#!/usr/bin/env python3
"""Writes the demo site's fixture data: threads.json, comments/<thread id>.json, users.json and
live.json under demo-site/data.

The newest threads of every section are written by hand (their article texts are the files in
data/texts/); older archive threads are composed from phrase pools so that the news source has
more pages than the application ever asks for. Everything is seeded, so running the script again
gives the same files. Run it after editing this file and commit the output:

    python3 demo-site/tools/make_fixtures.py demo-site/data
"""
import datetime as dt
import json
import os
import random
import sys

UTC = dt.timezone.utc
NOW = dt.datetime(2026, 12, 14, 6, 40, tzinfo=UTC)  # the moment the fixtures pretend it is
rng = random.Random(2026)

BASE = "{{BASE}}"
STORE = "{{STORE}}"
IMG = BASE + "/forum/images/2026/12/"


def preview_url(name):
    return BASE + "/previews/{{SIZE}}/" + name


def ts(d):
    return int(d.timestamp())


# Real sites send numbers as strings more often than not; a share of the values goes out as JSON
# numbers so that readers of the feed have to take both.
def wire_int(value, key):
    return value if (value + key) % 3 == 0 else str(value)


# ---------------------------------------------------------------------------------------------
# Hand-written threads (texts in data/texts/<thread id>.html)

HEROES = [
    # thread id, forum, top, prefix, author, time (UTC), title, preview, preview image, comments
    (318544, 2, 1, "", "Сергей Миронов", (14, 6, 10),
     "Презентация Apple сегодня в 21:00: следим в Live",
     "Сегодня вечером Apple покажет складной iPhone и новые AirPods. Текстовая трансляция — в разделе Live.",
     "live.jpg", 8),
    (318541, 2, 1, "iOS", "Анна Ковалёва", (14, 5, 20),
     "Складной iPhone: первые фотографии прототипа",
     "В сети появились живые снимки складного iPhone: «книжка» с экраном 7,8 дюйма.",
     "iphone.jpg", 45),
    (318537, 2, 1, "iOS", "Редакция", (13, 18, 40),
     "Опрос: какой iPhone вы купите в следующем году?",
     "Складной, Pro или останетесь на своём? Голосуйте и объясняйте выбор в комментариях.",
     "poll.png", 12),
    (318533, 2, 1, "Mac", "Дмитрий Орлов", (13, 14, 5),
     "MacBook Pro на M5 Max: первые тесты производительности",
     "M5 Max быстрее прошлого поколения на 27% в многопоточных задачах и почти на 40% в графике.",
     "mac.jpg", 22),
    (318528, 2, 1, "iOS", "Анна Ковалёва", (13, 9, 30),
     "Вышла iOS 27 beta 3: что нового",
     "Новый экран блокировки, тёмные иконки под цвет обоев и исправление разряда батареи.",
     "ios.png", 15),
    (318522, 2, 1, "iOS", "Ольга Лебедева", (12, 20, 15),
     "Apple Watch Ultra 4 получат датчик давления",
     "Часы предупредят о признаках гипертонии, станут легче и ярче.",
     "watch.jpg", 4),
    (318519, 2, 1, "", "Дмитрий Орлов", (12, 12, 0),
     "Vision Air: лёгкая гарнитура Apple выйдет весной",
     "Около 400 граммов и цена от 1499 долларов — что известно о Vision Air.",
     "vision.jpg", 6),
    (318515, 2, 1, "Mac", "Сергей Миронов", (11, 16, 45),
     "Продажи Mac выросли на 18% за квартал",
     "Рост связывают с MacBook Air на M5 и снижением цен на базовые версии.",
     "chart.png", 3),
    (318510, 2, 1, "iOS", "Ольга Лебедева", (11, 8, 30),
     "Лучшие приложения 2026 года по версии App Store",
     "Apple назвала приложения и игры года. Победитель среди игр — головоломка «Маяк».",
     "apps.png", 2),
    (318506, 2, 1, "iOS", "Анна Ковалёва", (10, 19, 0),
     "iPad mini 8 с OLED-экраном выйдет в марте",
     "Новый iPad mini получит OLED-экран и A19 Pro, цена не изменится.",
     "ipad.jpg", 5),
    (318501, 2, 1, "Mac", "Дмитрий Орлов", (10, 10, 20),
     "Обзор Mac Studio на M5 Ultra",
     "Самый быстрый компьютер Apple по-прежнему почти не шумит. Но цена кусается.",
     "mac-studio.jpg", 9),
    (318497, 2, 1, "iOS", "Ольга Лебедева", (9, 15, 0),
     "AirPods Pro 4 научились переводить речь на лету",
     "Перевод звучит в наушниках с задержкой около секунды, русский язык поддерживается.",
     "airpods.png", 0),
    (318543, 2, 0, "iOS", "Сергей Миронов", (14, 4, 50),
     "iOS 26.3 закрыла опасную уязвимость в WebKit",
     "Apple рекомендует обновиться всем: уязвимость уже могли использовать злоумышленники.",
     "ios.png", 3),
    (318542, 2, 0, "Mac", "Дмитрий Орлов", (14, 3, 30),
     "macOS 27: как вернуть старый вид Finder",
     "Одна команда в Терминале возвращает привычную боковую панель Finder.",
     "mac.jpg", 7),
    (318540, 2, 0, "iOS", "Анна Ковалёва", (14, 1, 15),
     "Сравнение: iPhone 17 Pro против iPhone 17 Air",
     "Air легче и тоньше, Pro живёт почти на четыре часа дольше. Что выбрать?",
     "iphone.jpg", 11),
    (318539, 2, 0, "Mac", "Ольга Лебедева", (13, 22, 10),
     "Magic Keyboard для iPad получила Touch ID",
     "Датчик отпечатка и полноразмерный ряд функциональных клавиш за 349 долларов.",
     "mac.jpg", 0),
    (318536, 2, 0, "iOS", "Редакция", (13, 17, 20),
     "Как перенести данные со старого iPhone: пошаговая инструкция",
     "Пять шагов, чтобы перенести всё со старого телефона на новый.",
     None, 6),
    (318534, 2, 0, "Mac", "Сергей Миронов", (13, 15, 0),
     "iMac 2027 получит экран 27 дюймов",
     "Старший iMac вернётся с экраном mini-LED и процессором M6 Pro.",
     "mac.jpg", 2),
    (318538, 42, 0, "Джейлбрейк", "CydiaMaster", (13, 20, 0),
     "Вышел джейлбрейк для iOS 26.2",
     "Полупривязанный джейлбрейк поддерживает устройства на A12–A17.",
     "terminal.png", 25),
    (318531, 42, 0, "Твик", "CydiaMaster", (13, 11, 0),
     "Твик StatusBarPro: проценты заряда и скорость сети",
     "Заряд в процентах, скорость сети и температура процессора в строке состояния.",
     "cydia.png", 4),
    (318524, 42, 0, "Твик", "tweakhunter", (12, 21, 0),
     "Твик QuietNight: тихий режим по расписанию",
     "«Не беспокоить» по расписанию, но с исключениями для избранных и будильников.",
     "cydia.png", 2),
    (318512, 42, 0, "", "CydiaMaster", (11, 12, 0),
     "Как откатиться с беты iOS без потери данных",
     "Четыре шага, чтобы вернуться на стабильную iOS и сохранить данные.",
     "terminal.png", 8),
]

# ---------------------------------------------------------------------------------------------
# Archive threads composed from pools

APPS = ["Лента", "Погодник", "Notely", "Fotograf", "Маршрут", "Podster", "Tasklist", "Бюджет",
        "Cloudnote", "Читалка"]
APP_GAINS = ["поддержку виджетов", "тёмную тему", "синхронизацию через iCloud",
             "приложение для Apple Watch", "новый дизайн", "офлайн-режим",
             "поддержку Live Activities", "русскую локализацию"]
IOS_VERSIONS = ["26.1", "26.1.1", "26.2", "26.2.1", "27 beta 1", "27 beta 2"]
IOS_FEATURES = ["Быстрые заметки", "Живые субтитры", "Режим чтения", "Поиск по фото",
                "Тёмные иконки", "Пароли в Пункте управления", "Запись звонков"]
SETTINGS = ["режим фокусирования", "Экранное время", "Семейный доступ", "Apple Pay",
            "резервное копирование", "двухфакторную аутентификацию", "автояркость",
            "Пункт управления"]
PROBLEMS = ["быструю разрядку", "перегрев", "пропадающий Wi-Fi", "зависания клавиатуры",
            "сбои Bluetooth"]
IPHONES = ["18", "18 Pro", "18 Pro Max", "SE 4", "Air 2"]
RUMORS = ["новые подробности о камере", "утечка схем корпуса", "дата анонса", "цены в России",
          "первые рендеры"]
MAC_VERSIONS = ["26.2", "26.3", "27 beta 1", "27 beta 2"]
MAC_NEWS = ["что нового", "исправления безопасности", "новые обои", "обновлённый Терминал"]
MACS = ["MacBook Air M5", "MacBook Pro 14", "Mac mini M5", "iMac 24", "Mac Pro"]
MAC_REVIEWS = ["обзор после месяца использования", "тест автономности",
               "сравнение с прошлым поколением", "стоит ли покупать", "новые конфигурации"]
MAC_HOWTO = ["освободить место на диске", "ускорить загрузку", "сделать скриншот области",
             "настроить Time Machine", "включить тёмный режим по расписанию",
             "перенести фото в облако"]
MAC_APPS = ["Pages", "Keynote", "Numbers", "Final Cut Pro", "Logic Pro", "Xcode", "Фото",
            "Заметки"]
MAC_APP_NEWS = ["вышло крупное обновление", "исправлены ошибки", "новые функции"]
TWEAKS = ["BatteryBar", "CleanDock", "FolderPlus", "SwipeBack", "LockPlus", "NotifyMe",
          "SilentBoot", "QuickReply", "GridLock", "NoBadge", "Velox 3", "ShortLook",
          "DarkBoard", "BigClock"]
TWEAK_DOES = ["новые жесты на экране блокировки", "прозрачный Dock", "папки внутри папок",
              "быстрые ответы из уведомлений", "свои значки в строке состояния",
              "скрытие бейджей", "часы во весь экран"]


def ios_titles():
    out = []
    for v in IOS_VERSIONS:
        for f in IOS_FEATURES:
            out.append((f"В iOS {v} появилась функция «{f}»", "ios.png"))
    for a in APPS:
        for g in APP_GAINS:
            out.append((f"Приложение {a} получило {g}", "apps.png"))
    for s in SETTINGS:
        out.append((f"Как настроить {s} на iPhone", "ios.png"))
    for v in IOS_VERSIONS:
        for p in PROBLEMS:
            out.append((f"Пользователи жалуются на {p} после обновления до iOS {v}", "iphone.jpg"))
    for m in IPHONES:
        for r in RUMORS:
            out.append((f"iPhone {m}: {r}", "iphone.jpg"))
    return out


def mac_titles():
    out = []
    for v in MAC_VERSIONS:
        for n in MAC_NEWS:
            out.append((f"macOS {v}: {n}", "mac.jpg"))
    for a in APPS:
        out.append((f"Приложение {a} вышло на Mac", "apps.png"))
    for m in MACS:
        for r in MAC_REVIEWS:
            out.append((f"{m}: {r}", "mac.jpg"))
    for h in MAC_HOWTO:
        out.append((f"Как {h} на Mac", "mac-studio.jpg"))
    for a in MAC_APPS:
        for n in MAC_APP_NEWS:
            out.append((f"{a} для Mac: {n}", "mac.jpg"))
    return out


def cydia_titles():
    out = []
    for t in TWEAKS:
        for d in TWEAK_DOES:
            out.append((f"Твик {t}: {d}", "cydia.png", "Твик"))
    for t in TWEAKS:
        out.append((f"{t} обновился до версии {rng.randint(1, 4)}.{rng.randint(0, 9)}", "cydia.png", "Твик"))
    for n in range(1, 30):
        out.append((f"Подборка твиков недели №{n}", "terminal.png", "Подборка"))
    return out


LEADS = [
    "{title}. Рассказываем подробности.",
    "{title} — коротко о главном.",
    "{title}. Разбираемся, что изменилось и кому это пригодится.",
    "{title}. Собрали всё, что известно на сегодня.",
]
BODY_IOS = [
    "Обновление уже доступно в App Store и устанавливается поверх текущей версии без потери данных.",
    "По словам разработчиков, функцию тестировали несколько месяцев на бета-версиях &mdash; жалоб почти не было.",
    "Проверить, какая версия установлена, можно в разделе Настройки &rarr; Основные &rarr; Об этом устройстве.",
    "Пользователи в комментариях на форуме отмечают, что телефон стал работать заметно плавнее.",
    "Если после обновления что-то пошло не так, попробуйте перезагрузить iPhone и сбросить настройки сети.",
    "Apple официально ничего не комментирует, но источники &laquo;в цепочке поставок&raquo; обычно не ошибаются.",
]
BODY_MAC = [
    "Для установки нужно около 12&nbsp;ГБ свободного места и подключение к сети.",
    "Мы проверили новинку на MacBook Air и Mac mini &mdash; ощутимой разницы в скорости нет.",
    "Старые модели на Intel обновление не получат: поддерживаются только компьютеры на процессорах Apple.",
    "Перед установкой стоит сделать резервную копию в Time Machine &mdash; это займёт пару минут.",
    "В сообществе разработчиков изменения встретили в целом положительно.",
]
BODY_CYDIA = [
    "Твик доступен в репозитории разработчика и совместим с iOS 25 и 26.",
    "После установки появится отдельный раздел в Настройках, где можно всё включить и выключить.",
    "Если после установки устройство не загружается, запустите его в безопасном режиме и удалите твик.",
    "Разработчик обещает поддержку новых версий iOS вскоре после выхода джейлбрейка.",
    "Исходный код выложен в открытый доступ, так что за безопасность можно не переживать.",
]
IMAGES_IOS = ["ios-27-beta.png", "ios-27-beta-2.png", "iphone-fold-2.png", "app-store.png",
              "settings-screen.png", "screen.v2.JPG"]
IMAGES_MAC = ["macbook-m5-1.jpg", "imac.jpg", "mac-studio.jpg", "keyboard.png", "chart-sales.png"]
IMAGES_CYDIA = ["cydia-tweak-1.png", "cydia-tweak-2.png", "jailbreak-tool.png"]
AUTHORS_NEWS = ["Сергей Миронов", "Анна Ковалёва", "Дмитрий Орлов", "Ольга Лебедева", "Редакция"]
AUTHORS_CYDIA = ["CydiaMaster", "tweakhunter"]


def compose_text(title, body_pool, images, older_ids):
    paragraphs = [rng.choice(LEADS).format(title=title)]
    paragraphs += rng.sample(body_pool, 2)
    if rng.random() < 0.85:
        image = IMG + rng.choice(images)
        paragraphs.insert(1, f'<a href="{image}"><img src="{image}" /></a>')
    if older_ids and rng.random() < 0.3:
        other = rng.choice(older_ids)
        paragraphs.append(
            f'Читайте также: <a href="{BASE}/forum/showthread.php?t={other}">наш предыдущий материал</a>.')
    return "<br/><br/>".join(paragraphs)


# ---------------------------------------------------------------------------------------------
# Comments

COMMENTERS = ["iMaxim", "Слава_К", "applefan77", "Маша", "NightOwl", "Кирилл", "vetal_ua", "Тимур",
              "SergeyPro", "lenka", "Дед Макар", "mac_user", "Андрей Б.", "pixel_hater", "Юля"]
# Forum signatures, shown by the site in a grey block under every message of their owner.
SIGNATURES = {
    "applefan77": ("iPhone 17 Pro 256 ГБ, iOS 26.2", "На форуме с 2011 года"),
    "SergeyPro": ("MacBook Pro 16 M4 Max / iPad Pro 13", "Пишу обзоры по выходным"),
    "Дед Макар": ("Сижу на iPhone 11 и не жалуюсь", "Лучшее — враг хорошего"),
}
# Readers who write from the mobile application, whose replies carry its signature line.
APP_USERS = {"Маша", "NightOwl", "Юля"}
SMILEYS = [":)", ":(", ";)", ":icon_lol:", ":ne:", ":ges_yes:", ":amazement:", ":icon_mrgreen:",
           ":icon_cool:", ":icon_confused:", ":be-e-e:", ":icon_question:"]
PHRASES = [
    "Интересно, сколько это будет стоить у нас.",
    "Жду, когда обновление доберётся до моего телефона.",
    "Опять слухи, давайте дождёмся официального анонса.",
    "Поставил вчера, полёт нормальный.",
    "У меня после обновления батарея садится быстрее.",
    "А кто-нибудь уже пробовал? Как впечатления?",
    "Наконец-то! Ждал этого несколько лет.",
    "Не понимаю, зачем это нужно, но пусть будет.",
    "Цены, конечно, космические.",
    "Спасибо за статью, всё понятно расписано.",
    "Мой старый телефон до сих пор отлично работает, обновляться не вижу смысла.",
    "Было бы здорово, если бы это добавили и для iPad.",
    "Проверил на своём &mdash; всё работает.",
    "Что-то мне подсказывает, что в России это включат не скоро.",
    "Лучше бы исправили ошибки с Bluetooth.",
    "Кто-нибудь знает, как это выключить?",
    "Вот это новость, не ожидал.",
    "Интересно, что скажут в обзорах через месяц.",
    "По-моему, это уже было у конкурентов лет пять назад.",
    "Беру сразу, как только появится в продаже.",
]


def quote_block(author, text):
    return ('<div style="margin:0px $QUOTE_PADDING$px 6px $QUOTE_PADDING$px;">'
            f'<div style="font-size:11px;color:#626262;">Цитата от <b>{author}</b>:</div>'
            '<div style="border:1px solid #d0d0d0;background-color:#f4f4f4;padding:6px;">'
            f'{text}</div></div>')


def grey_signature(lines):
    first, second = lines
    return ('<color color="#bebebe"><br/><br/>----------<br/>' + first +
            '<br/>----------<br/>' + second + '<br/>----------<br/><br/></color>')


def app_signature():
    return ('<br/><br/>Сообщение отправлено из мобильного приложения '
            f'<a href="{STORE}">Kalvani</a>')


def compose_comment(user, previous):
    phrase = rng.choice(PHRASES)
    html = ""
    if previous and rng.random() < 0.2:
        prev_user, prev_phrase = rng.choice(previous)
        html += quote_block(prev_user, prev_phrase)
    html += phrase
    if rng.random() < 0.35:
        html += " " + rng.choice(SMILEYS)
    if user in SIGNATURES:
        html += grey_signature(SIGNATURES[user])
    if user in APP_USERS and rng.random() < 0.7:
        html += app_signature()
    return html, phrase


# Messages that show every form the comment renderer meets, placed in the busiest thread.
def special_comments():
    return [
        ("iMaxim", "Складной за такие деньги? Нет уж, спасибо. Лучше два обычных куплю :icon_lol:"),
        ("applefan77",
         quote_block("iMaxim", "Складной за такие деньги? Нет уж, спасибо.") +
         "А я бы взял, если шарнир выдержит хотя бы пару лет :)" +
         grey_signature(SIGNATURES["applefan77"])),
        ("Маша", "Смотрю новости с телефона, всё летает :icon_cool:" + app_signature()),
        ("Кирилл",
         f'Про бету уже писали: <a href="{BASE}/forum/showthread.php?t=318528" target="_blank">'
         f'{BASE}/forum/showthread.php?t=318528</a>'),
        ("vetal_ua",
         'Вот мой скрин складки под лампой: <a href="' + BASE +
         '/forum/vbimghost.php?do=displayimg&amp;imgid=20931" target="_blank"><img src="' + IMG +
         'iphone-fold-2.png" border="0" alt="" /></a>'),
        ("Тимур", "&quot;Шарнир&quot; &mdash; самое слабое место таких телефонов :ne: :ges_no:"),
        ("SergeyPro",
         'Подробный разбор конструкции есть <a href="https://www.example.org/fold-teardown" '
         'target="_blank">здесь</a>, рекомендую.<br/>Там же сравнение с конкурентами ;)' +
         grey_signature(SIGNATURES["SergeyPro"])),
        ("Юля",
         quote_block("applefan77",
                     quote_block("iMaxim", "Складной за такие деньги?") +
                     "А я бы взял, если шарнир выдержит") +
         "Поддерживаю! :amazement:<br/>Главное &mdash; чтобы экран не царапался." + app_signature()),
        ("pixel_hater", None),  # a message the moderators removed: the site sends no text
        ("Дед Макар", "Первая строка.<br/>Вторая строка.<br/>И &laquo;третья&raquo; :icon_mrgreen:" +
         grey_signature(SIGNATURES["Дед Макар"])),
    ]


# ---------------------------------------------------------------------------------------------

class PostIds:
    def __init__(self):
        self.next = 4812000

    def take(self):
        self.next += rng.randint(1, 9)
        return self.next


def comment_times(start, count, spread_hours):
    end = min(NOW, start + dt.timedelta(hours=spread_hours))
    span = max(60, int((end - start).total_seconds()))
    offsets = sorted(rng.randint(60, span) for _ in range(count))
    return [start + dt.timedelta(seconds=o) for o in offsets]


def make_comments(thread_id, start, count, special=None):
    posts = []
    previous = []
    times = comment_times(start, count, 30)
    specials = list(special or [])
    # Spread the special messages over the whole thread so every comment page holds some.
    slots = set(rng.sample(range(count), len(specials))) if specials else set()
    for i, when in enumerate(times):
        if i in slots:
            user, html = specials.pop(0)  # not offered for quoting: its text is not a phrase
        else:
            user = rng.choice(COMMENTERS)
            html, phrase = compose_comment(user, previous)
            previous.append((user, phrase))
        posts.append({"thread_id": thread_id, "when": when, "username": user, "text": html})
    return posts


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    threads = []   # (thread record without post id, time, comments)

    for (tid, forum, top, prefix, author, (day, hour, minute), title, preview, pimg, ncomments) in HEROES:
        when = dt.datetime(2026, 12, day, hour, minute, tzinfo=UTC)
        path = os.path.join(out_dir, "texts", f"{tid}.html")
        if not os.path.exists(path):
            sys.exit(f"missing article text {path}")
        record = {"thread_id": tid, "forum_id": forum, "username": author, "title": title,
                  "show_on_index": top, "prefix": prefix, "preview": preview,
                  "text_file": f"texts/{tid}.html"}
        if pimg:
            record["preview_image"] = preview_url(pimg)
        special = special_comments() if tid == 318541 else None
        threads.append((record, when, make_comments(tid, when, ncomments, special)))

    # Archive: 160 news of forum 2 and 62 of forum 42, one every seven hours or so, going back
    # from the oldest hand-written thread.
    ios = ios_titles()
    mac = mac_titles()
    cydia = cydia_titles()
    rng.shuffle(ios)
    rng.shuffle(mac)
    rng.shuffle(cydia)
    when = dt.datetime(2026, 12, 9, 9, 0, tzinfo=UTC)
    tid = 318490
    archive_ids = []
    plan = ["news"] * 160 + ["cydia"] * 62
    rng.shuffle(plan)
    for kind in plan:
        when -= dt.timedelta(minutes=rng.randint(180, 600))
        tid -= rng.randint(2, 9)
        if kind == "news":
            if (rng.random() < 0.55 and ios) or not mac:
                title, pimg = ios.pop()
                prefix, pool, images = "iOS", BODY_IOS, IMAGES_IOS
            else:
                title, pimg = mac.pop()
                prefix, pool, images = "Mac", BODY_MAC, IMAGES_MAC
            forum, author = 2, rng.choice(AUTHORS_NEWS)
        else:
            title, pimg, prefix = cydia.pop()
            pool, images = BODY_CYDIA, IMAGES_CYDIA
            forum, author = 42, rng.choice(AUTHORS_CYDIA)
        archive_ids.append(tid)
        text = compose_text(title, pool, images, archive_ids[:-1][-40:])
        lead = text.split("<br/><br/>")[0]
        record = {"thread_id": tid, "forum_id": forum, "username": author, "title": title,
                  "show_on_index": 0, "prefix": prefix,
                  "preview": lead.replace("&mdash;", "—"), "text": text}
        if rng.random() < 0.95:
            record["preview_image"] = preview_url(pimg)
        ncomments = rng.choice([0, 0, 0, 1, 2, 3, 5, 8])
        threads.append((record, when, make_comments(tid, when, ncomments)))

    # Post ids grow with time over head posts and comments together, as on a forum.
    ids = PostIds()
    events = []
    for record, when, comments in threads:
        events.append((when, 0, record))
        for c in comments:
            events.append((c["when"], 1, c))
    events.sort(key=lambda e: (e[0], e[1]))
    for _, _, item in events:
        item["post_id"] = ids.take()

    # Comment files are written afresh: a thread that has none now must not keep an old file.
    comments_dir = os.path.join(out_dir, "comments")
    if os.path.isdir(comments_dir):
        for name in os.listdir(comments_dir):
            if name.endswith(".json"):
                os.remove(os.path.join(comments_dir, name))

    thread_out = []
    for record, when, comments in sorted(threads, key=lambda t: t[1], reverse=True):
        tid = record["thread_id"]
        wire = {
            "thread_id": wire_int(tid, 0),
            "forum_id": wire_int(record["forum_id"], tid),
            "post_id": str(record["post_id"]),
            "username": record["username"],
            "title": record["title"],
            "dateline": wire_int(ts(when), 1),
            "show_on_index": wire_int(record["show_on_index"], tid + 2),
            "prefix": record["prefix"],
            "preview": record["preview"],
        }
        if "preview_image" in record:
            wire["preview_image"] = record["preview_image"]
        if "text_file" in record:
            wire["text_file"] = record["text_file"]
        else:
            wire["text"] = record["text"]
        thread_out.append(wire)
        if comments:
            posts = []
            for c in comments:
                post = {
                    "post_id": wire_int(c["post_id"], 2),
                    "thread_id": wire_int(tid, c["post_id"]),
                    "username": c["username"],
                    "title": "",
                    "dateline": wire_int(ts(c["when"]), c["post_id"]),
                    "text": c["text"],
                }
                posts.append(post)
            write_json(os.path.join(out_dir, "comments", f"{tid}.json"), {"posts": posts})

    write_json(os.path.join(out_dir, "threads.json"), {"threads": thread_out})
    write_json(os.path.join(out_dir, "users.json"), {"users": [
        {"username": "demo", "password": "demo123", "userid": 20417},
        {"username": "Маша", "password": "masha2026", "userid": 18865},
    ]})
    write_json(os.path.join(out_dir, "live.json"), live())
    counts = {}
    for t in thread_out:
        key = (int(t["forum_id"]), int(t["show_on_index"]))
        counts[key] = counts.get(key, 0) + 1
    print("threads:", len(thread_out), "by (forum, top):", dict(sorted(counts.items())))


def live():
    up = BASE + "/live/wp-content/uploads/2026/12/"
    entries = [
        ("Сергей Миронов", "21:48",
         "Цены: складной iPhone &mdash; от 1999 долларов, AirPods Pro 4 &mdash; 249 долларов. Предзаказ с пятницы."),
        ("Анна Ковалёва", "21:41",
         f'Первые фото из зоны тестирования: <br/><img width="300" height="200" src="{up}hands-on.jpg" '
         'class="attachment-medium" alt="" />'),
        ("Сергей Миронов", "21:30",
         "Показывают складной iPhone! Внутренний экран 7,8 дюйма, складки почти не видно."),
        ("Анна Ковалёва", "21:12",
         "Тим Кук рассказывает о рекордном годе для сервисов. Подробнее о цифрах &mdash; "
         f'<a href="{BASE}/forum/showthread.php?t=318515">в нашей статье</a>.'),
        ("Сергей Миронов", "21:02", "Начали! На сцене Тим Кук :)"),
    ]
    blocks = []
    for author, time, text in entries:
        blocks.append(f'<div class="liveblog-entry"><div class="livebloginfo"><strong>{author} - {time}'
                      f'</strong></div><p>{text}</p></div>')
    content = (
        "<p>Добро пожаловать на текстовую трансляцию декабрьской презентации Apple. "
        "Начало в 21:00 по московскому времени, страница обновляется сама.</p>\n"
        f'<p><img width="300" height="200" src="{up}stage.jpg" class="attachment-medium" alt="Сцена" /></p>\n'
        '<script type="text/javascript">var liveblog_post_id = 48213;</script>\n' +
        "\n".join(blocks))

    def attachment(aid, name):
        stem, ext = name.rsplit(".", 1)
        return {
            "id": aid, "url": up + name, "title": stem, "mime_type": "image/jpeg",
            "images": {
                "full": {"url": up + name, "width": 400, "height": 266},
                "medium": {"url": f"{up}{stem}-300x200.{ext}", "width": 300, "height": 200},
                "large": {"url": f"{up}{stem}-600x400.{ext}", "width": 600, "height": 400},
            },
        }

    # What the running broadcast adds, one message at a time (DemoSite::appendLiveMessage and
    # the simulator's pace), newest first above the entries; the list repeats when used up.
    upcoming = [
        ("Анна Ковалёва", "Apple Watch Series 12: датчик давления и на два дня больше работы без зарядки."),
        ("Сергей Миронов", "Новый Mac mini на M6 показали одним слайдом. Цена прежняя."),
        ("Анна Ковалёва",
         f'Сравнение с прошлогодней моделью &mdash; <a href="{BASE}/forum/showthread.php?t=318541">в обсуждении на форуме</a>.'),
        ("Сергей Миронов", "iOS 27 выйдет через неделю, бета для разработчиков &mdash; уже сегодня."),
        ("Анна Ковалёва", "В зале аплодируют: складной iPhone будет и в России, продажи с 20 декабря."),
        ("Сергей Миронов", "Тим Кук прощается. Спасибо, что были с нами! Подробный обзор &mdash; утром."),
    ]

    return {
        "active": True,
        "idle_message": "Сейчас трансляций нет. Следите за анонсами на сайте.",
        "upcoming": {
            "first_time": "21:51",
            "minutes_apart": 3,
            "messages": [{"author": a, "text": t} for a, t in upcoming],
        },
        "posts": [{
            "id": 48213,
            "path": "/live/2026/12/14/keynote/",
            "title": "Презентация Apple 14 декабря: текстовая трансляция",
            "date": "2026-12-14 21:00:00",
            "content": content,
            "attachments": [attachment(48214, "stage.jpg"), attachment(48215, "hands-on.jpg")],
        }],
    }


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
